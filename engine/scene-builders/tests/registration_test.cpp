// Library entry, the fixed registration order, lazy registration and the
// export viewer.
#include "exp_fixture.h"

namespace exptest {
namespace {

using Qel::Core::zuMetaObject;

TEST(Registration, FixedOrderOfNames)
{
    // The count is asserted first because the checks below rest on it. With 119 entries the valid
    // indexes run from 0 to 118, so 119 and -1 are the nearest misses on either side, and both
    // must give an entry with a null name instead of failing.
    ASSERT_EQ(zuExpGetRegistrationCount(), 119);
    EXPECT_STREQ(zuExpGetRegistration(0).name, "zuImpViewer");
    EXPECT_STREQ(zuExpGetRegistration(13).name, "zuImpTreeBuilder");
    EXPECT_STREQ(zuExpGetRegistration(42).name, "zuImpSceneGraphBuilder");
    EXPECT_STREQ(zuExpGetRegistration(118).name, "zuImpActorBuilder");
    EXPECT_EQ(zuExpGetRegistration(119).name, nullptr);
    EXPECT_EQ(zuExpGetRegistration(-1).name, nullptr);
}

TEST(Registration, BuilderMadeBeforeTheHookIsRegistered)
{
    // Creation registers the class, its parents and what its fields refer to.
    auto group = make<zuImpGroupBuilder>("early");
    // The test calls no registration hook itself, so the checks below rely on make alone having
    // registered the class.
    ASSERT_TRUE(group);
    EXPECT_TRUE(zuImpGroupBuilder::getClassMeta()->isRegistered());
    EXPECT_TRUE(zuImpTreeBuilder::getClassMeta()->isRegistered());
    ASSERT_NE(group->getTransformBuilder(), nullptr);
    EXPECT_NE(group->getChildList(), nullptr);
    EXPECT_EQ(group->getLightingState(), zuImpTreeBuilder::DontSpecifyLighting);
    EXPECT_EQ(group->getMaterialMode(), zuImpTreeBuilder::DontSpecifyMaterialMode);
}

TEST(Registration, HookTwiceRegistersEveryCarriedClassOnce)
{
    Qel::libZUExportCommon_zezRegister();
    // The count is read after the first call, so the test holds whether or not another test in
    // this process has already registered the library. Only the second call must add nothing.
    const int classes = zuMetaObject::getRegisteredTypeCount();
    Qel::libZUExportCommon_zezRegister();
    EXPECT_EQ(zuMetaObject::getRegisteredTypeCount(), classes);
    EXPECT_TRUE(Qel::_libZUExportCommon_IsInitialized());
    int carried = 0;
    for (int i = 0; i < zuExpGetRegistrationCount(); ++i) {
        const zuExpRegistration& r = zuExpGetRegistration(i);
        // An entry without a register function is passed over here, but the check after the loop
        // demands that all 119 entries have one, so a skipped entry still fails the test.
        if (!r.zezRegister) continue;
        ++carried;
        zuMetaObject* meta = zuMetaObject::findType(r.name);
        ASSERT_NE(meta, nullptr) << r.name;
        EXPECT_TRUE(meta->isRegistered()) << r.name;
    }
    EXPECT_EQ(carried, 119);
    // The abstract classes make no instances.
    for (const char* name : {"zuImpViewer", "zuImpId", "zuImpShadowBuilder"}) {
        zuMetaObject* meta = zuMetaObject::findType(name);
        ASSERT_NE(meta, nullptr) << name;
        EXPECT_TRUE(meta->isAbstract()) << name;
    }
    // Registering the file structure registers what a ZUB file can hold.
    EXPECT_NE(zuMetaObject::findType("zuSceneInfo"), nullptr);
    EXPECT_NE(zuMetaObject::findType("zuExternalImageEntry"), nullptr);
}

TEST(Registration, LibraryObjectReplacesTheHeldOne)
{
    zuSmartPointer<Qel::Core::zuLibrary> library;
    createLibraryObject(library);
    ASSERT_TRUE(library);
    Qel::Core::zuLibrary* first = library.get();
    // This second pointer keeps the first library alive. Without it the object could be freed and
    // its address used again, and comparing addresses below would prove nothing.
    zuSmartPointer<Qel::Core::zuLibrary> keep = library;
    createLibraryObject(library);
    ASSERT_TRUE(library);
    EXPECT_NE(library.get(), first);
    // A count of 1 shows that createLibraryObject released the reference held through library, so
    // that only keep still holds the first object.
    EXPECT_EQ(keep->getRefCount(), 1);
    EXPECT_EQ(library->getRegisterFunction(), &Qel::libZUExportCommon_zezRegister);
}

// The using declaration makes checkError callable through the probe's name, without an instance.
struct ViewerProbe : zuImpViewer {
    using zuImpViewer::checkError;
};

TEST(ExportViewer, NoViewerAndNoAddresses)
{
    EXPECT_FALSE(zuImpViewer::createRef(zuImpViewer::Xbox, zuImpViewer::Microsoft));
    EXPECT_FALSE(zuImpViewer::createRef(zuImpViewer::Psx2, zuImpViewer::SNSytem));
    zuImpViewer::setRegistryTargetAddress(zuImpViewer::Psx2DebugStation, "10.0.0.1");
    EXPECT_STREQ(zuImpViewer::getRegistryTargetAddress(zuImpViewer::Psx2DebugStation).c_str(), "");
    EXPECT_EQ(zuImpViewer::getRegistryTargetType(), zuImpViewer::None);
    ReportRecorder reports;
    ViewerProbe::checkError(true, "fine");
    EXPECT_TRUE(reports.reports().empty());
    ViewerProbe::checkError(false, "no station");
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].text, "Export Viewer - no station");
}

} // namespace
} // namespace exptest
