// The services around the passes: wiring by the default manager, locks,
// log, listeners and messages, file names, ZUB files written and loaded
// through the optimizer interface, the macro pass, the hierarchy check and
// the library's registration.
#include "opt_fixture.h"

#include <zucore/zuDirectory.h>
#include <zucore/zuPlugin.h>
#include <zucore/zuUtils.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace optest {
namespace {

using Qel::Core::zuDirectory;
using Qel::Core::zuZUBFile;

// ---- wiring ----------------------------------------------------------------------

TEST(Wiring, EveryManagerAndInterfaceSharesTheSixInterfaces)
{
    auto m = newManager();
    // The list holds the four managers and the six interfaces themselves, so an interface must
    // also answer with itself: asked for its log interface, the log interface has to return the
    // same pointer the manager returns.
    std::vector<zuInterfaced*> held = {
        m->getOptManager(),    m->getItemManager(),   m->getListenerManager(),   m->getMessageManager(),
        m->getOptInterface(),  m->getItemInterface(), m->getListenerInterface(), m->getMessageInterface(),
        m->getLockInterface(), m->getLogInterface()};
    for (zuInterfaced* o : held) {
        // The same six checks run for ten objects, so the class name in the trace is what tells
        // which of them a failure belongs to.
        SCOPED_TRACE(o->getType()->getName());
        EXPECT_EQ(o->getOptInterface(), m->getOptInterface());
        EXPECT_EQ(o->getItemInterface(), m->getItemInterface());
        EXPECT_EQ(o->getListenerInterface(), m->getListenerInterface());
        EXPECT_EQ(o->getMessageInterface(), m->getMessageInterface());
        EXPECT_EQ(o->getLockInterface(), m->getLockInterface());
        EXPECT_EQ(o->getLogInterface(), m->getLogInterface());
    }
    // A pass made by name gets them too; another manager takes them over.
    zuSmartPointer<zuOptBase> pass = m->getOptInterface()->createOptBase(zuStringRef("zuTestWalkPass"));
    EXPECT_EQ(pass->getLogInterface(), m->getLogInterface());
    // The second manager is built complete first, then takes its interfaces from the pass. The
    // check on its opt manager shows that the takeover reaches the managers it holds and not just
    // its own fields; otherwise the two would work with different interfaces.
    auto second = make<zuDefaultManager>();
    second->setupFromInterfaced(pass);
    EXPECT_EQ(second->getLogInterface(), m->getLogInterface());
    EXPECT_EQ(second->getOptManager()->getOptInterface(), m->getOptInterface());
    // Objects that share no interface fields: nothing changes.
    auto plain = make<Qel::Core::zuInfo>();
    // A null object must be accepted and simply return. The cast gives the null a definite pointer
    // type for the call.
    second->setupInterfaced(static_cast<zuInterfaced*>(nullptr));
    EXPECT_EQ(zuInterfaced::dynamicCast(plain.get()), nullptr);
}

// ---- locks --------------------------------------------------------------------------

TEST(Locks, SegmentDynamicAndDataPumpDestinations)
{
    auto m = newManager();
    zuLockInterface* locks = m->getLockInterface();
    // The root r has the three children a, Sseg and b. At this point only Sseg is expected to be
    // locked, which makes a and b usable as unlocked nodes for the steps below.
    Graph g("r(a Sseg b)");
    EXPECT_FALSE(locks->isLocked(nullptr));
    EXPECT_FALSE(locks->isLocked(g["a"]));
    EXPECT_TRUE(locks->isLocked(g["Sseg"]));
    // The flag is read at each question and not cached: the same node answered false two lines
    // earlier, and no cache has to be marked as not valid for the answer to change.
    g["a"]->setFlags(zuNode::IS_DYNAMIC, true);
    EXPECT_TRUE(locks->isLocked(g["a"]));

    // A data-pump destination of the loaded file is locked; the cache is
    // filled once and refilled after it is marked not valid.
    auto pumps = make<Qel::Utils::zuDataPumpInfo>("pumps");
    auto pump = make<Qel::Utils::zuDataPump>();
    pump->setDestination(g["b"], "_flags");
    pumps->appendDataPump(pump);
    // The lock finds data pumps through the info list of the file information, so the pump has no
    // effect on locking until its info is appended here.
    m->getOptInterface()->getFile()->getInfoList()->append(pumps);
    // The questions above filled the cache (empty) already: it still holds.
    EXPECT_TRUE(locks->getObjectCacheValid("datapump"));
    EXPECT_FALSE(locks->isLocked(g["b"]));
    locks->setObjectCacheValid("datapump", false);
    EXPECT_TRUE(locks->isLocked(g["b"]));
    EXPECT_TRUE(locks->getObjectCacheValid("datapump"));
    EXPECT_EQ(locks->getObjectCache("datapump")->getCount(), 1);
    auto pump2 = make<Qel::Utils::zuDataPump>();
    pump2->setDestination(g.root, "_flags");
    pumps->appendDataPump(pump2);
    EXPECT_FALSE(locks->isLocked(g.root)); // the cache is still valid
    locks->setObjectCacheValid("datapump", false);
    EXPECT_TRUE(locks->isLocked(g.root));
    // The second fill replaces the first: the list held b, and is now b and r. Had the refill
    // appended to the old content, b would be in it twice and the count would be 3.
    EXPECT_EQ(locks->getObjectCache("datapump")->getCount(), 2);

    // Unknown caches.
    EXPECT_FALSE(locks->getObjectCacheValid("nothing"));
    // Setting the state of a name that has no cache does not create one, so the name still answers
    // false afterwards.
    locks->setObjectCacheValid("nothing", true);
    EXPECT_FALSE(locks->getObjectCacheValid("nothing"));
}

TEST(Locks, ASegmentSubclassIsNotLockedByTheSegmentLock)
{
    registerTestClasses();
    // The lock is used on its own here, without a manager or interfaces. It can be asked about a
    // class without an object, and a null object counts as not locked.
    auto lock = make<zuSegmentLock>();
    EXPECT_TRUE(lock->isTypeLocked(Qel::Sg::zuSegment::getClassMetaSafe()));
    EXPECT_FALSE(lock->isTypeLocked(zuGroup::getClassMetaSafe()));
    EXPECT_FALSE(lock->isLocked(nullptr));
}

// ---- log, listeners, messages ------------------------------------------------------

TEST(Log, VerboseAndSilent)
{
    auto m = newManager();
    zuOptManager* opt = m->getOptManager();
    opt->setSilent();
    // When silent, printf writes nothing and returns -1, so a caller can tell suppressed output
    // from an empty text, which would give 0.
    std::string out = captured([&] { EXPECT_EQ(opt->printf("a%d", 1), -1); });
    EXPECT_EQ(out, "");
    opt->setVerbose();
    // When verbose, the result is the number of characters written, as with the C function: "a12"
    // gives 3.
    out = captured([&] { EXPECT_EQ(opt->printf("a%d", 12), 3); });
    EXPECT_EQ(out, "a12");
    EXPECT_TRUE(opt->fflush(stdout));
}

TEST(Listeners, EntriesPerObjectAndClass)
{
    auto m = newManager();
    zuListenerInterface* li = m->getListenerInterface();
    Graph g("r(a)");
    auto l1 = make<zuInstanceChangedListener>();
    auto l2 = make<zuTypeChangedListener>();
    EXPECT_EQ(li->getInstanceListenerList(g["a"]), nullptr);
    // The first listener added creates the list of the object; before that the getter returns
    // null, so callers must test for it.
    li->addInstanceListener(g["a"], l1);
    li->addInstanceListener(g["a"], l2);
    // The same listener may be registered for several objects. Each object has its own list, so r
    // does not add to the count of a.
    li->addInstanceListener(g["r"], l1);
    ASSERT_NE(li->getInstanceListenerList(g["a"]), nullptr);
    EXPECT_EQ(li->getInstanceListenerList(g["a"])->getCount(), 2);
    EXPECT_TRUE(li->hasInstanceListenerOfType(g["a"], zuTypeChangedListener::getClassMetaSafe()));
    // Neither listener was made as a zuObjectChangedListener, so this question has to match
    // through a base class.
    EXPECT_TRUE(li->hasListenerOfType(g["a"], zuObjectChangedListener::getClassMetaSafe()));
    li->removeInstanceListener(g["a"], make<zuListenerBase>()); // not there: nothing
    EXPECT_EQ(li->getInstanceListenerList(g["a"])->getCount(), 2);
    li->removeInstanceListenerOfType(g["a"], zuTypeChangedListener::getClassMetaSafe());
    EXPECT_EQ(li->getInstanceListenerList(g["a"])->getCount(), 1);
    li->removeAllInstanceListener(g["a"]);
    // Removing all listeners empties the list but keeps it. An object that once had listeners
    // therefore gives a list with count 0, while one that never had any gives null.
    ASSERT_NE(li->getInstanceListenerList(g["a"]), nullptr);
    EXPECT_EQ(li->getInstanceListenerList(g["a"])->getCount(), 0);

    li->addTypeListener(zuGroup::getClassMetaSafe(), l2);
    EXPECT_EQ(li->getTypeListenerList(zuGroup::getClassMetaSafe())->getCount(), 1);
    // The type list holds a zuTypeChangedListener, yet asking for zuListenerBase finds nothing: a
    // caller must name a narrower class here.
    EXPECT_FALSE(li->hasTypeListenerOfType(zuGroup::getClassMetaSafe(), zuListenerBase::getClassMetaSafe()));
    // A class object registered as an instance counts for its instances.
    li->addInstanceListener(zuGroup::getClassMetaSafe(), l1);
    EXPECT_TRUE(li->hasListenerOfType(g["r"], zuInstanceChangedListener::getClassMetaSafe()));
    zuListenerProducerBase::produceListeners(li); // no producer classes: nothing changes
    EXPECT_EQ(li->getTypeListenerList(zuGroup::getClassMetaSafe())->getCount(), 1);
}

TEST(Messages, QueuedUntilTheEndOfTheNextRun)
{
    auto m = newManager();
    auto event = make<zuReplacedChildEvent>();
    Graph g("r(a)");
    event->setObject(g.root);
    event->setOldChild(g["a"]);
    m->getMessageInterface()->addMessage(event);
    // An event with no fields set is queued like any other; adding a message does not look into
    // it.
    m->getMessageInterface()->addMessage(make<zuUpdatedFieldEvent>());
    EXPECT_EQ(m->getMessageInterface()->getMessages()->getCount(), 2);
    // A script with zero optimizations makes a run without passes. The queue must be emptied even
    // then, so the clearing belongs to the run itself and not to a pass.
    auto registry = script("[OPTIMIZE]\noptimizationCount = 0\n");
    m->getOptManager()->setRegistry(registry.get());
    zuSmartPointer<zuNode> root = g.root;
    captured([&] { EXPECT_TRUE(m->getOptManager()->apply(root, Qel::Core::zuOutsideLoads)); });
    EXPECT_EQ(m->getMessageInterface()->getMessages()->getCount(), 0);
}

// ---- file names --------------------------------------------------------------------

TEST(FileNames, UniqueNamesAndFolders)
{
    TempFolder dir;
    Qel::Core::zuStringObj name("scene.zub");
    // A name that is free in the folder is a success and comes back unchanged; the name is both
    // input and output.
    EXPECT_TRUE(zuOptInterface::makeNameUnique(dir.path().c_str(), name));
    EXPECT_STREQ(name.c_str(), "scene.zub");
    std::ofstream(dir.file("scene.zub")) << "x";
    std::ofstream(dir.file("scene0001.zub")) << "x";
    // The number goes before the extension, with four digits, and counting goes on until a free
    // name is found: scene.zub and scene0001.zub exist, so the result is scene0002.zub.
    EXPECT_TRUE(zuOptInterface::makeNameUnique(dir.path().c_str(), name));
    EXPECT_STREQ(name.c_str(), "scene0002.zub");
    // A long extension stays part of the name.
    Qel::Core::zuStringObj longer("notes.json");
    EXPECT_TRUE(zuOptInterface::makeNameUnique(dir.path().c_str(), longer));
    EXPECT_STREQ(longer.c_str(), "notes.json");

    EXPECT_TRUE(zuOptInterface::isFolderWritable(dir.path().c_str()));
    // An existing path is not enough: a plain file is refused just like a path that does not
    // exist.
    EXPECT_FALSE(zuOptInterface::isFolderWritable(dir.file("scene.zub").c_str()));
    EXPECT_FALSE(zuOptInterface::isFolderWritable(dir.file("missing").c_str()));
}

TEST(FileNames, AllNumbersTakenFails)
{
    TempFolder dir;
    std::ofstream(dir.file("f")) << "x";
    // Together with the plain f this takes f0001 to f9999, which is every name four digits can
    // form. The search must give up there and not go on to a fifth digit.
    for (int i = 1; i < 10000; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "f%04d", i);
        std::ofstream(dir.file(n)) << "";
    }
    Qel::Core::zuStringObj name("f");
    EXPECT_FALSE(zuOptInterface::makeNameUnique(dir.path().c_str(), name));
    // On failure the name is left as it was, so the text alone does not show the failure. A caller
    // that ignores the result would go on to write over an existing file.
    EXPECT_STREQ(name.c_str(), "f");
}

// ---- files ---------------------------------------------------------------------------

// Writes a ZUB file holding one scene info named `infoName` whose graph is a
// group named `nodeName`; `dependsOn` infos become external references.
void writeSceneFile(const std::string& path, const char* infoName, const char* nodeName,
                    const std::vector<zuSceneInfo*>& dependsOn = {})
{
    auto file = zuAdopt(zuZUBFile::_instantiate());
    auto info = make<zuSceneInfo>(infoName);
    auto root = make<zuGroup>(nodeName);
    for (zuSceneInfo* d : dependsOn) {
        // Both steps are needed: the child puts the other file's graph below this root, and the
        // dependency tells the writer which info that graph comes from.
        root->appendChild(d->getSceneGraph());
        file->addExternalDependency(d);
    }
    info->setSceneGraph(root);
    file->appendInfo(info);
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // runs on. That is why the tests check the result of each load before using it.
    ASSERT_EQ(file->write(path.c_str()), 1);
}

TEST(Files, LoadingAFileThatReferencesTwoFiles)
{
    auto m = newManager();
    TempFolder dir;
    Qel::Core::zuZUBResource* res = Qel::Core::zuZUBResource::getGlobal();
    writeSceneFile(dir.file("a.zub"), "infoA", "nodeA");
    writeSceneFile(dir.file("b.zub"), "infoB", "nodeB");
    // The two files are loaded before main.zub is written, because the references have to be made
    // to infos that come from a file and not to ones built in memory.
    auto* da = res->load(dir.file("a.zub").c_str());
    auto* db = res->load(dir.file("b.zub").c_str());
    ASSERT_TRUE(da && db);
    auto* ia = zuSceneInfo::dynamicCast(da->getInfoByName("infoA"));
    auto* ib = zuSceneInfo::dynamicCast(db->getInfoByName("infoB"));
    writeSceneFile(dir.file("main.zub"), "infoMain", "nodeMain", {ia, ib});

    // Locks of an earlier file do not hold for the new one.
    m->getLockInterface()->getObjectCache("datapump");
    m->getLockInterface()->setObjectCacheValid("datapump", true);
    zuSmartPointer<zuSceneInfo> scene;
    ASSERT_TRUE(m->getOptInterface()->loadFile(dir.file("main.zub").c_str(), scene));
    EXPECT_FALSE(m->getLockInterface()->getObjectCacheValid("datapump"));
    ASSERT_TRUE(scene);
    EXPECT_STREQ(scene->getName(), "infoMain");
    zuFileInfo* file = m->getOptInterface()->getFile();
    // The main file's own list holds just infoMain. The infos of the referenced files stay in
    // their own file infos, in the order in which the references were added: a.zub, then b.zub.
    EXPECT_EQ(file->getInfoList()->getCount(), 1);
    EXPECT_EQ(file->getExternalEntryList()->getCount(), 2);
    ASSERT_EQ(file->getFileInfoList()->getCount(), 2);
    EXPECT_STREQ(file->getFileInfoList()->get(0)->getInfoList()->get(0)->getName(), "infoA");
    EXPECT_STREQ(file->getFileInfoList()->get(1)->getInfoList()->get(0)->getName(), "infoB");
    EXPECT_STREQ(m->getOptInterface()->getFilePath(), dir.file("main.zub").c_str());

    // A file that cannot be read: false, the file information stays.
    std::ofstream(dir.file("bad.zub")) << "not a zub file";
    EXPECT_FALSE(m->getOptInterface()->loadFile(dir.file("bad.zub").c_str(), scene));
    // The scene pointer still held infoMain before this call. A failed load clears it, while path
    // and sub-files go on describing main.zub, so the two no longer belong together after a
    // failure.
    EXPECT_FALSE(scene);
    EXPECT_STREQ(m->getOptInterface()->getFilePath(), dir.file("main.zub").c_str());
    EXPECT_EQ(file->getFileInfoList()->getCount(), 2);
    EXPECT_FALSE(m->getOptManager()->loadFile(dir.file("missing.zub").c_str()));
    res->unloadAll();
}

// How many times each file is registered in the file info tree below `top`.
std::map<std::string, int> registeredFiles(zuFileInfo* top)
{
    // A file registered below two parents is counted twice, which is what makes the result useful.
    // The tree must be free of cycles, or the walk would not end. The top itself is not counted.
    std::map<std::string, int> seen;
    // The vector grows while it is walked, so it is read by index; push_back may move the elements
    // and would invalidate an iterator.
    std::vector<zuFileInfo*> todo{top};
    for (size_t k = 0; k < todo.size(); ++k)
        for (int i = 0; i < todo[k]->getFileInfoList()->getCount(); ++i) {
            zuFileInfo* sub = todo[k]->getFileInfoList()->get(i);
            // Only the file name is used as the key, so that the expected values need not contain
            // the temporary folder.
            ++seen[std::filesystem::path(sub->getName()).filename().string()];
            todo.push_back(sub);
        }
    return seen;
}

TEST(Files, ReferenceCyclesAreRegisteredOnce)
{
    auto m = newManager();
    TempFolder dir;
    Qel::Core::zuZUBResource* res = Qel::Core::zuZUBResource::getGlobal();
    // A file met twice while the references are followed: main.zub refers
    // to b.zub and c.zub, and b.zub to c.zub as well.
    writeSceneFile(dir.file("c.zub"), "infoC", "nodeC");
    auto* dc = res->load(dir.file("c.zub").c_str());
    ASSERT_TRUE(dc);
    auto* ic = zuSceneInfo::dynamicCast(dc->getInfoByName("infoC"));
    writeSceneFile(dir.file("b.zub"), "infoB", "nodeB", {ic});
    auto* db = res->load(dir.file("b.zub").c_str());
    ASSERT_TRUE(db);
    ASSERT_EQ(db->getReferencedFileCount(), 1);
    auto* ib = zuSceneInfo::dynamicCast(db->getInfoByName("infoB"));
    // c.zub is met first as a reference of main.zub and again through b.zub. A plain walk over the
    // references would register it twice and give the count c.zub = 2.
    writeSceneFile(dir.file("main.zub"), "infoMain", "nodeMain", {ic, ib});
    zuSmartPointer<zuSceneInfo> scene;
    ASSERT_TRUE(m->getOptInterface()->loadFile(dir.file("main.zub").c_str(), scene));
    zuFileInfo* file = m->getOptInterface()->getFile();
    EXPECT_EQ(registeredFiles(file), (std::map<std::string, int>{{"b.zub", 1}, {"c.zub", 1}}));
    // Two files in the whole tree and two directly below the main file: c.zub therefore sits
    // beside b.zub and not below it.
    EXPECT_EQ(file->getFileInfoList()->getCount(), 2);
    res->unloadAll();

    // Two file infos that name each other (reading cannot make this cycle;
    // it is built by hand): writing follows the cycle a bounded number of
    // steps and puts each info into the file once.
    auto top = make<zuFileInfo>("top");
    auto sub = make<zuFileInfo>("sub");
    top->getInfoList()->append(make<Qel::Core::zuInfo>("topInfo"));
    sub->getInfoList()->append(make<Qel::Core::zuInfo>("subInfo"));
    top->getFileInfoList()->append(sub);
    sub->getFileInfoList()->append(top); // a cycle
    auto out = zuAdopt(zuZUBFile::_instantiate());
    top->setupFile(nullptr, out, false);
    // A multiset keeps duplicates, so an info entered twice on the way round the cycle would fail
    // the comparison, while the order of the infos does not matter.
    std::multiset<std::string> written;
    for (int i = 0; i < out->getInfoList()->getCount(); ++i)
        written.insert(out->getInfoList()->get(i)->getName());
    EXPECT_EQ(written, (std::multiset<std::string>{"subInfo", "topInfo"}));
    // The two file infos hold each other. The cycle is broken by hand so that they can be released
    // at the end of the test.
    sub->getFileInfoList()->removeAll();
}

TEST(Files, WritingWithTwoSubFileInfos)
{
    auto m = newManager();
    TempFolder dir;
    zuOptInterface* oi = m->getOptInterface();
    zuFileInfo* file = oi->getFile();
    file->setName(dir.file("out.zub").c_str());
    Graph shared("left(l1) right(r1)");
    const char* subNames[2] = {"left.zub", "right.zub"};
    const char* infoNames[2] = {"leftInfo", "rightInfo"};
    const char* roots[2] = {"left", "right"};
    for (int i = 0; i < 2; ++i) {
        // The sub-file names point into a folder "sub" that is never created. The files are
        // nevertheless expected beside out.zub, so only the last part of the name counts when
        // writing.
        auto sub = make<zuFileInfo>((dir.path().string() + "/sub/" + subNames[i]).c_str());
        auto info = make<zuSceneInfo>(infoNames[i]);
        info->setSceneGraph(shared[roots[i]]);
        sub->getInfoList()->append(info);
        file->getFileInfoList()->append(sub);
    }
    auto mainInfo = make<zuSceneInfo>("mainInfo");
    auto top = make<zuGroup>("top");
    // The top group holds the very same group objects that are the graphs of the two sub-infos.
    // This sharing is what the main file has to write as references.
    top->appendChild(shared["left"]);
    top->appendChild(shared["right"]);
    mainInfo->setSceneGraph(top);
    file->getInfoList()->append(mainInfo);

    EXPECT_EQ(oi->writeFile(static_cast<zuObject*>(nullptr), dir.file("out.zub").c_str(), true),
              Qel::Core::kSuccess);
    // Each sub-file is written next to the main file with its own infos.
    Qel::Core::zuZUBResource* res = Qel::Core::zuZUBResource::getGlobal();
    for (int i = 0; i < 2; ++i) {
        zuDirectory* d = res->load(dir.file(subNames[i]).c_str());
        ASSERT_NE(d, nullptr) << subNames[i];
        // A count of 1 shows that neither mainInfo nor the info of the other sub-file has slipped
        // into this file.
        ASSERT_EQ(d->getInfoList()->getCount(), 1);
        EXPECT_STREQ(d->getInfoList()->get(0)->getName(), infoNames[i]);
    }
    // The main file refers to them: it reads back with two referenced files.
    zuDirectory* main = res->load(dir.file("out.zub").c_str());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getExternalEntryCount(), 2);
    EXPECT_EQ(main->getReferencedFileCount(), 2);
    res->unloadAll();

    // With noWrite the manager writes nothing and reports success.
    m->getOptManager()->setNoWrite(true);
    EXPECT_EQ(m->getOptManager()->writeFile(dir.file("none.zub").c_str()), Qel::Core::kSuccess);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.zub")));
    // A folder that does not exist: failure.
    EXPECT_EQ(oi->writeFile(static_cast<zuObject*>(top.get()), dir.file("no/such/x.zub").c_str(), false),
              Qel::Core::kFailure);
}

// ---- macro pass -------------------------------------------------------------------

TEST(Macro, ConfigureMessagesAndANestedRun)
{
    auto m = newManager();
    // The messages go through the log, which drops them when silent, so it must be verbose for the
    // texts below to be seen.
    m->getLogInterface()->setVerbose(true);
    TempFolder dir;
    zuSmartPointer<zuOptBase> base = m->getOptInterface()->createOptBase(zuStringRef("zuMacroOpt"));
    auto* macro = static_cast<zuMacroOpt*>(base.get());
    ASSERT_NE(macro, nullptr);
    // The cases fail at three successive stages: no name, a name without a file, and a file that
    // can be read but has no OPTIMIZE section. The comparison is exact, so each stage must stop
    // with its own message and not run on into the next.
    struct Case {
        const char* file; // null: not set
        const char* text; // null: no file written
        const char* message;
    } cases[] = {
        {nullptr, nullptr, "File name not set\n"},
        {"missing.ini", nullptr, "Could not load optimization script\n"},
        {"other.ini", "[OTHER]\nx=1\n", "Invalid optimization script\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.text) std::ofstream(dir.file(c.file)) << c.text;
        macro->setFileName(c.file ? dir.file(c.file).c_str() : nullptr);
        std::string out = captured([&] { EXPECT_FALSE(macro->configure(0)); });
        EXPECT_EQ(out, c.message);
    }
    std::ofstream(dir.file("nested.ini")) << "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                                             "[OPTIMIZATION1]\nname = zuTestNewRootPass\n";
    macro->setFileName(dir.file("nested.ini").c_str());
    // Configuring reads the script, so it has to succeed before the pass is applied. This is the
    // same pass object that failed three times above; a failure leaves it usable.
    EXPECT_TRUE(macro->configure(0));
    zuSmartPointer<zuNode> none;
    // An empty root counts as success, although the nested pass has nothing to work on.
    EXPECT_TRUE(macro->apply(none));
    Graph g("r");
    zuSmartPointer<zuNode> root = g.root;
    // The root is passed by reference and the nested script replaces it, so the new root has to
    // come back out through the macro pass: r goes in, newRoot comes out.
    captured([&] { EXPECT_TRUE(macro->apply(root)); });
    EXPECT_STREQ(root->getName(), "newRoot");
}

TEST(Macro, AScriptThatRunsItselfStopsAtTheDepthLimit)
{
    auto m = newManager();
    TempFolder dir;
    // The script names its own path as the file to run, so every level starts another one. Nothing
    // but the depth limit ends this.
    std::string self = dir.file("self.ini");
    std::ofstream(self) << "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                           "[OPTIMIZATION1]\nname = zuMacroOpt\nfileName = "
                        << self << "\n";
    auto registry = script(
        "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuMacroOpt\nfileName = " + self + "\n");
    m->getOptManager()->setRegistry(registry.get());
    Graph g("r");
    zuSmartPointer<zuNode> root = g.root;
    // The outermost run still returns true. A pass that fails is reported in the log, and a caller
    // who looks only at the result will not learn of it.
    std::string out =
        captured([&] { EXPECT_TRUE(m->getOptManager()->apply(root, Qel::Core::zuOutsideLoads)); });
    EXPECT_NE(out.find("Optimization scripts nested deeper than 16 levels"), std::string::npos);
    EXPECT_NE(out.find("\t\tfailed\n"), std::string::npos);
}

// ---- hierarchy check ------------------------------------------------------------------

struct RepairCase {
    const char* name;
    // When set, damage is reported but left as it is, and the line "error recovered." is missing
    // from the output.
    bool disableRepair;
    // Decides about a child that has no parent list at all: when false it is passed over without a
    // message, when true it gets a list with its parent in it, and that counts as a repair.
    bool createParentList;
    // Runs on the finished graph just before the pass and damages one link by hand.
    std::function<void(Graph&)> breakIt;
    // The complete expected output, not a part of it; an empty text means that the pass must stay
    // quiet.
    const char* output;
    std::function<void(Graph&)> check;
};

// googletest finds this function by argument lookup and uses it to print the parameter; without
// it, it would print the raw bytes of the struct.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class Repair : public testing::TestWithParam<RepairCase> {};

TEST_P(Repair, ReportsAndMends)
{
    const RepairCase& c = GetParam();
    auto m = newManager();
    m->getLogInterface()->setVerbose(true);
    zuSmartPointer<zuOptBase> base = m->getOptInterface()->createOptBase(zuStringRef("zuRepairHierarchy"));
    auto* repair = static_cast<zuRepairHierarchy*>(base.get());
    repair->setDisableRepair(c.disableRepair);
    repair->setCreateParentList(c.createParentList);
    // Two separate trees: the pass starts at r, so out and x are never reached and can serve as a
    // parent outside the graph.
    Graph g("r(a(b) c(d)) out(x)");
    c.breakIt(g);
    zuSmartPointer<zuNode> root = g.root;
    std::string out = captured([&] { EXPECT_TRUE(repair->apply(root)); });
    EXPECT_EQ(out, c.output);
    c.check(g);
}

// A link is stored twice, in the children of the parent and in the parent list of the child, and
// each case makes the two disagree. In the first, b lists the parents a and c but c does not hold
// b; the repair drops c, so the count goes from 2 to 1. In report-only mode it stays 2.
const RepairCase kRepairs[] = {
    {"ParentThatDoesNotHoldTheNode", false, false, [](Graph& g) { g["b"]->getParentList()->append(g["c"]); },
     "The node b is not present in the the list of children of its parent c\n\terror recovered.\n",
     [](Graph& g) { EXPECT_EQ(g["b"]->getParentCount(), 1); }},
    {"ParentThatDoesNotHoldTheNodeReportOnly", true, false,
     [](Graph& g) { g["b"]->getParentList()->append(g["c"]); },
     "The node b is not present in the the list of children of its parent c\n",
     [](Graph& g) { EXPECT_EQ(g["b"]->getParentCount(), 2); }},
    {"ChildThatForgotItsParent", false, false, [](Graph& g) { g["b"]->getParentList()->removeAll(); },
     "The node a has the child b which doesn't reference it as a parent\n\terror recovered.\n",
     [](Graph& g) { EXPECT_EQ(g["b"]->getParent(0), g["a"]); }},
    {"ChildWithoutParentList", false, false,
     [](Graph& g) { zuNode::k_parentList->setObject(g["b"], nullptr); }, "",
     [](Graph& g) { EXPECT_EQ(g["b"]->getParentList(), nullptr); }},
    {"ChildWithoutParentListGetsOne", false, true,
     [](Graph& g) { zuNode::k_parentList->setObject(g["b"], nullptr); },
     "The node a has the child b which doesn't reference it as a parent\n\terror recovered.\n",
     [](Graph& g) { EXPECT_EQ(g["b"]->getParent(0), g["a"]); }},
    {"ParentOutsideTheGraph", false, false, [](Graph& g) { g.group("out")->appendChild(g["c"]); },
     "The parent out of c isn't in the graph.\n\terror recovered.\n",
     [](Graph& g) {
         // The link is cut on both sides: c had the parents r and out and keeps r, and out had the
         // children x and c and keeps x.
         EXPECT_EQ(g["c"]->getParentCount(), 1);
         EXPECT_EQ(g.group("out")->getChildCount(), 1);
     }},
    {"ParentOutsideTheGraphThatDoesNotHoldIt", false, false,
     [](Graph& g) { g["c"]->getParentList()->append(g["out"]); },
     "The node c is not present in the the list of children of its parent out\n\terror recovered.\n",
     [](Graph& g) { EXPECT_EQ(g["c"]->getParentCount(), 1); }},
};

INSTANTIATE_TEST_SUITE_P(Hierarchy, Repair, testing::ValuesIn(kRepairs),
                         [](const testing::TestParamInfo<RepairCase>& i) {
                             // The case name becomes part of the test name, so it must be unique
                             // and consist of letters, digits and underscores.
                             return std::string(i.param.name);
                         });

TEST(Hierarchy, NodeListIsRefilledEveryRun)
{
    auto m = newManager();
    m->getLogInterface()->setVerbose(true);
    auto repair = make<zuRepairHierarchy>();
    // This pass is made directly and not by name through the interface, so it has to be given the
    // manager's interfaces here; its messages then go to the log set verbose above.
    m->setupInterfaced(repair);
    Graph first("r(a)"), second("s(b)");
    zuSmartPointer<zuNode> root = first.root;
    repair->apply(root);
    EXPECT_EQ(repair->getNodeList()->getCount(), 2);
    // A node of the first graph claims a parent of the second: the parent
    // is not in the second graph's run, so the link is cut.
    second.group("s")->appendChild(first["a"]);
    root = first.root;
    std::string out = captured([&] { repair->apply(root); });
    EXPECT_NE(out.find("The parent s of a isn't in the graph."), std::string::npos) << out;
    // After the cut, s holds only its own child b again.
    EXPECT_EQ(second.group("s")->getChildCount(), 1);
    // The nodes are r and a, as in the first run. A list that was not emptied between runs would
    // hold 4 entries.
    EXPECT_EQ(repair->getNodeList()->getCount(), 2);
}

// ---- registration ----------------------------------------------------------------------

TEST(Registration, FixedOrderAndLibraryObject)
{
    // The count, the first two names and the last name pin the order, so adding, removing or
    // moving a class in the table means changing these lines as well.
    ASSERT_EQ(Qel::Opt::zuOptGetRegistrationCount(), 206);
    EXPECT_STREQ(Qel::Opt::zuOptGetRegistration(0).name, "zuVertexBlending");
    EXPECT_STREQ(Qel::Opt::zuOptGetRegistration(1).name, "zuTypeLock");
    EXPECT_STREQ(Qel::Opt::zuOptGetRegistration(205).name, "zuAttrContainer");
    // One past the last index, 205, must give an entry with a null name, not read beyond the
    // table.
    EXPECT_EQ(Qel::Opt::zuOptGetRegistration(206).name, nullptr);
    int carried = 0;
    for (int i = 0; i < 206; ++i) {
        const auto& r = Qel::Opt::zuOptGetRegistration(i);
        // An entry may carry just a name without a registration function. Such a class need not be
        // known to the type system, so looking it up would fail the test for no reason.
        if (!r.zezRegister) continue;
        ++carried;
        // The call is repeated in each round that gets here, so it must be harmless after the
        // first time.
        Qel::libZUOpt_zezRegister();
        zuMetaObject* meta = zuMetaObject::findType(r.name);
        ASSERT_NE(meta, nullptr) << r.name;
        EXPECT_TRUE(meta->isRegistered()) << r.name;
    }
    // Guards the loop above: if most entries lost their function, they would be skipped and the
    // loop would pass without checking much.
    EXPECT_GE(carried, 50);
    Qel::libZUOpt_zezRegister(); // twice: nothing changes
    EXPECT_TRUE(Qel::_libZUOpt_IsInitialized());
    EXPECT_EQ(zuOptBase::getClassMetaSafe()->createInstance(), nullptr); // abstract
    EXPECT_EQ(zuOptBase::dynamicCast(static_cast<zuObject*>(nullptr)), nullptr);

    Qel::Core::zuSmartPointer<Qel::Core::zuLibrary> library;
    createLibraryObject(library);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->getRegisterFunction(), &Qel::libZUOpt_zezRegister);
    // The plug-in repository of optimizations is declared.
    EXPECT_NE(Qel::Core::ZezCore::getPluginHelper()->getRepositoryPath("Optimizations").find("optimizations"),
              std::string::npos);
    // Prefix and number are joined without padding, in the same form as the section names of the
    // scripts above, such as OPTIMIZATION1.
    EXPECT_STREQ(Qel::zuSprintf("%s%d", "OPTIMIZATION", 12).c_str(), "OPTIMIZATION12");
}

} // namespace
} // namespace optest
