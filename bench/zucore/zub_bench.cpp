// Writing and reading a ZUB file of 100,000 objects.
#include <zucore/zuCore.h>

#include <benchmark/benchmark.h>
#include <new>

using namespace Qel::Core;

namespace bn {

// The object that fills the test file. Each field is a handle paired with a member of the same
// name behind an underscore, and the fields cover an integer, a float, a vector, a matrix and a
// reference to another object.
class bnItem : public zuNamedObject {
    ZU_DECLARE_CLASS(bnItem)
public:
    ZU_FIELD_HANDLE(Int, id);
    ZU_FIELD_HANDLE(Float, weight);
    ZU_FIELD_HANDLE(Vec3f, position);
    ZU_FIELD_HANDLE(Matrix44f, transform);
    ZU_FIELD_HANDLE(ObjectRef, link);
    int _id;
    float _weight;
    float _position[3];
    float _transform[16];
    // A counted reference, so a linked item stays alive even without the list.
    zuSmartPointer<bnItem> _link;
};

// Names the same five fields as the handles above; a new field needs its handle, its member and an
// entry here.
ZU_CLASS(bnItem, zuNamedObject, ZU_CONCRETE, ZU_FIELD(id), ZU_FIELD(weight).setDefault(1.f),
         ZU_FIELD(position), ZU_FIELD(transform), ZU_FIELD(link))

class bnItemList : public zuTObjectList<bnItem> {
    ZU_DECLARE_CLASS(bnItemList)
};
// The registered parent is the untyped zuObjectList, although the C++ base is the typed template.
ZU_CLASS(bnItemList, zuObjectList, ZU_CONCRETE)

} // namespace bn

namespace {
// Counts the list itself too, which is why makeGraph appends one item fewer: 99,999 items and 1
// list.
constexpr int kObjects = 100000;

zuSmartPointer<bn::bnItemList> makeGraph()
{
    zuSmartPointer<bn::bnItemList> list = bn::bnItemList::_instantiateRef();
    // Room for the items is reserved up front; a refusal ends the run with bad_alloc instead of
    // going on with a partial graph.
    if (!list->setCapacity(kObjects)) throw std::bad_alloc();
    for (int i = 0; i < kObjects - 1; ++i) {
        zuSmartPointer<bn::bnItem> item = bn::bnItem::_instantiateRef();
        item->_id = i;
        item->_position[0] = float(i);
        // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
        item->_transform[0] = item->_transform[5] = item->_transform[10] = item->_transform[15] = 1.f;
        // Only every tenth item is named (item0, item10 and so on), so the file mixes 10,000 named
        // objects with unnamed ones.
        if (i % 10 == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "item%d", i);
            item->setName(name);
        }
        // Item 3 links to item 2, item 6 to item 5. Such a target is reached both from the list
        // and through the link. Links point only backwards, so they form no cycle, and item 0 is
        // excluded because nothing precedes it.
        if (i > 0 && i % 3 == 0) item->_link = static_cast<bn::bnItem*>(list->get(i - 1)); // shared objects
        list->append(item);
    }
    return list;
}

// Creates a new file object for each call, so BM_ZubWrite100k times that as well as the writing.
// The caller keeps the list alive.
std::string writeGraph(bn::bnItemList* list)
{
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
    f->addObject(list);
    std::string bytes;
    f->writeToMemory(bytes);
    return bytes;
}

void BM_ZubWrite100k(benchmark::State& state)
{
    auto list = makeGraph();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = writeGraph(list);
        // Kept for the counters after the loop, where the string itself no longer exists.
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["objects"] = kObjects;
    state.counters["fileBytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_ZubRead100k(benchmark::State& state)
{
    // The graph is a temporary that is released once this statement ends; the timed reads work
    // from the bytes alone.
    std::string bytes = writeGraph(makeGraph());
    for (auto _ : state) {
        zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
        if (!f->readFromMemory(bytes.data(), bytes.size(), bn::bnItemList::getClassMetaSafe()))
            state.SkipWithError(f->getLastError());
        benchmark::DoNotOptimize(f->getRoot(0));
    }
    state.counters["objects"] = kObjects;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Writes and reads back through a real file, so file system time is included, unlike in the two
// memory benchmarks. The graph is built once, and each pass writes the same path again.
void BM_ZubFileRoundTrip100k(benchmark::State& state)
{
    auto list = makeGraph();
    std::string path = "/tmp/zucore_bench_100k.zub";
    for (auto _ : state) {
        zuSmartPointer<zuZUBFile> out = zuAdopt(zuZUBFile::_instantiate());
        out->addObject(list);
        out->write(path.c_str());
        // A separate object does the reading, so its root comes from the file and not from the
        // list added to the writer.
        zuSmartPointer<zuZUBFile> in = zuAdopt(zuZUBFile::_instantiate());
        in->read(path.c_str());
        benchmark::DoNotOptimize(in->getRoot(0));
    }
    std::remove(path.c_str());
}
} // namespace

BENCHMARK(BM_ZubWrite100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZubRead100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZubFileRoundTrip100k)->Unit(benchmark::kMillisecond);
