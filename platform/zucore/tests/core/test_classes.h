// Small engine classes the core tests register.
#pragma once

#include <zucore/zuCore.h>

#include <atomic>

namespace tc {

using namespace Qel::Core;

struct HookLog {
    static int instantiate, instantiateFromFile, construct, release, preWrite, postRead, postFileRead,
        makeConcrete, resetFields;
    static zuMetaObject* concreteFrom;
    static void clear();
};

class tcNodeList;

class tcNode : public zuNamedObject {
    ZU_DECLARE_CLASS(tcNode)
public:
    ZU_FIELD_HANDLE(ObjectRef, children);
    ZU_FIELD_HANDLE(ObjectRef, parent);
    ZU_FIELD_HANDLE(Int, flags);
    ZU_FIELD_HANDLE(Float, weight);
    void addChild(tcNode* n);
    tcNodeList* children() const { return _children; }
    tcNode* parent() const { return _parent; }
    int _flags;
    float _weight;
    zuSmartPointer<tcNodeList> _children;
    tcNode* _parent;
};

class tcNodeList : public zuTObjectList<tcNode> {
    ZU_DECLARE_CLASS(tcNodeList)
};

class tcShape : public tcNode {
    ZU_DECLARE_CLASS(tcShape)
public:
    ZU_FIELD_HANDLE(Vec3f, size);
    float _size[3];
};

class tcLight : public tcNode {
    ZU_DECLARE_CLASS(tcLight)
public:
    ZU_FIELD_HANDLE(Double, intensity);
    double _intensity;
};

// Every field kind, with defaults.
enum tcMode { kModeA = 1, kModeB = 5, kModeC = 9 };
zuMetaEnum* getTcModeMetaEnum();

class tcAllKinds : public zuObject {
    ZU_DECLARE_CLASS(tcAllKinds)
public:
    ZU_FIELD_HANDLE(Bool, b);
    ZU_FIELD_HANDLE(Char, c);
    ZU_FIELD_HANDLE(Short, s);
    ZU_FIELD_HANDLE(Int, i);
    ZU_FIELD_HANDLE(Long, l);
    ZU_FIELD_HANDLE(UnsignedChar, uc);
    ZU_FIELD_HANDLE(UnsignedShort, us);
    ZU_FIELD_HANDLE(UnsignedInt, ui);
    ZU_FIELD_HANDLE(UnsignedLong, ul);
    ZU_FIELD_HANDLE(Float, f);
    ZU_FIELD_HANDLE(Double, d);
    ZU_FIELD_HANDLE(Enum, mode);
    ZU_FIELD_HANDLE(String, text);
    ZU_FIELD_HANDLE(ObjectRef, node);
    ZU_FIELD_HANDLE(ObjectRefArray, nodes);
    ZU_FIELD_HANDLE(RawRef, raw);
    ZU_FIELD_HANDLE(MemoryRef, block);
    ZU_FIELD_HANDLE(FloatArray, fa);
    ZU_FIELD_HANDLE(UnsignedCharArray, uca);
    ZU_FIELD_HANDLE(IntArray, ia);
    ZU_FIELD_HANDLE(Vec2f, v2f);
    ZU_FIELD_HANDLE(Vec2d, v2d);
    ZU_FIELD_HANDLE(Vec3f, v3f);
    ZU_FIELD_HANDLE(Vec3d, v3d);
    ZU_FIELD_HANDLE(Vec3uc, v3uc);
    ZU_FIELD_HANDLE(Vec4f, v4f);
    ZU_FIELD_HANDLE(Vec4d, v4d);
    ZU_FIELD_HANDLE(Vec4uc, v4uc);
    ZU_FIELD_HANDLE(Matrix44f, m44f);
    ZU_FIELD_HANDLE(Matrix44d, m44d);
    ZU_FIELD_HANDLE(ObjectRef, owned);
    ZU_FIELD_HANDLE(ObjectRef, back);
    ZU_FIELD_HANDLE(Int, scratch);

    bool _b;
    int8_t _c;
    int16_t _s;
    int32_t _i;
    int64_t _l;
    uint8_t _uc;
    uint16_t _us;
    uint32_t _ui;
    uint64_t _ul;
    float _f;
    double _d;
    tcMode _mode;
    zuStringRef _text;
    zuSmartPointer<tcNode> _node;
    zuSmartPointer<tcNode> _nodes[3];
    void* _raw;
    zuMemoryRef<int32_t> _block;
    float _fa[6];
    uint8_t _uca[4];
    int32_t _ia[3];
    float _v2f[2];
    double _v2d[2];
    float _v3f[3];
    double _v3d[3];
    uint8_t _v3uc[3];
    float _v4f[4];
    double _v4d[4];
    uint8_t _v4uc[4];
    float _m44f[16];
    double _m44d[16];
    zuSmartPointer<zuIntList> _owned; // created with the object
    tcNode* _back;                    // holds no count
    int _scratch;                     // run-time

    // Counts the changes of `block` when asked to (not a field).
    bool getBlockChangeCount(uint32_t& count) const override
    {
        count = _blockChanges;
        return _countsBlockChanges;
    }
    bool _countsBlockChanges;
    uint32_t _blockChanges;
};

// Hooks, abstract class and its concrete stand-in.
class tcHooked : public zuNamedObject {
    ZU_DECLARE_CLASS(tcHooked)
public:
    ZU_FIELD_HANDLE(Int, value);
    void userInstantiate(bool fromFile) override;
    void userConstruct() override;
    void userRelease() override;
    void userResetFields(bool creation) override;
    void preWrite() override;
    void postRead() override;
    void postFileRead() override;
    void makeConcrete(zuMetaObject* stored) override;
    int _value;
};

class tcAbstract : public zuNamedObject {
    ZU_DECLARE_CLASS(tcAbstract)
public:
    ZU_FIELD_HANDLE(Double, oldSeconds);
    virtual int kind() const = 0;
    double _oldSeconds;
};

class tcConcrete : public tcAbstract {
    ZU_DECLARE_CLASS(tcConcrete)
public:
    ZU_FIELD_HANDLE(Long, nanoseconds);
    int kind() const override { return 2; }
    void makeConcrete(zuMetaObject* stored) override;
    int64_t _nanoseconds;
};

// Registration order tests use classes nobody touches before them.
class tcReferenced : public zuObject {
    ZU_DECLARE_CLASS(tcReferenced)
};
class tcReferrer : public zuObject {
    ZU_DECLARE_CLASS(tcReferrer)
public:
    ZU_FIELD_HANDLE(ObjectRef, target);
    zuSmartPointer<tcReferenced> _target;
};
class tcLazy : public zuObject {
    ZU_DECLARE_CLASS(tcLazy)
protected:
    tcLazy() = default; // only the core makes instances
};
class tcTwice : public zuObject {
    ZU_DECLARE_CLASS(tcTwice)
};
class tcUserHooked : public zuObject {
    ZU_DECLARE_CLASS(tcUserHooked)
public:
    static void zezRegisterUser();
    static void _classDestructor();
    static int userCalls, destructorCalls;
};

// A narrowed inherited reference.
class tcShapeHolder : public zuObject {
    ZU_DECLARE_CLASS(tcShapeHolder)
public:
    ZU_FIELD_HANDLE(ObjectRef, item);
    zuSmartPointer<tcNode> _item;
};
class tcLightHolder : public tcShapeHolder {
    ZU_DECLARE_CLASS(tcLightHolder)
public:
    ZU_FIELD_HANDLE(ObjectRef, item);
};

class tcScene : public zuInfo {
    ZU_DECLARE_CLASS(tcScene)
public:
    ZU_FIELD_HANDLE(ObjectRef, root);
    zuSmartPointer<tcNode> _root;
};

// A list whose read hook sizes it from a field (as a histogram sizes its
// cells from its bits), counting the hooks run; the first hook sets
// `cancelAtRead` when one is given.
class tcGrownOnRead : public zuIntList {
    ZU_DECLARE_CLASS(tcGrownOnRead)
public:
    ZU_FIELD_HANDLE(UnsignedInt, cells);
    void postRead() override;
    uint32_t _cells;
    static int reads;
    static std::atomic<bool>* cancelAtRead;
};

// A class that cannot be without the list it makes for itself: its read
// hook counts the list's entries without looking whether it is there.
class tcNeedsPart : public zuObject {
    ZU_DECLARE_CLASS(tcNeedsPart)
public:
    ZU_FIELD_HANDLE(ObjectRef, part);
    void postFileRead() override;
    zuSmartPointer<zuIntList> _part;
    static int partsCounted;
};

// A record described by a compound meta field.
struct tcRecord {
    zuStringRef name;
    zuSmartPointer<tcNode> node;
    int32_t count;
};
class tcRecordField : public zuCompoundMetaField {
    ZU_DECLARE_CLASS(tcRecordField)
public:
    void userConstruct() override;
};

// Registers every class above (what a library's register hook does).
void registerTestClasses();

// Swallows reports for a test and counts them.
struct ReportCatcher {
    static int count;
    static int answer;
    static std::string last;
    static int handler(int, const char* m)
    {
        ++count;
        last = m;
        return answer;
    }
    zuReportHandler previous;
    explicit ReportCatcher(int a = 0)
    {
        count = 0;
        answer = a;
        last.clear();
        previous = zuSetReportHandler(&handler);
    }
    ~ReportCatcher() { zuSetReportHandler(previous); }
};

} // namespace tc
