// The builders' XML dump: the group, mesh, matrices and transform parts
// written through the root's dump file and read back with the same texts.
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpMultiTextureShaderBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "xmldumpreader.h"

#include <zucore/zuReport.h>

#include <vector>

namespace Qel::Exp {

using Qel::Core::zuFile;
using xmldump::Reader;

namespace {

// The name as the dump writes it: "NoName" when empty, double quotes as "_".
std::string dumpName(const char* name)
{
    // Null and empty names both take the replacement, so an unnamed mesh comes back from a dump
    // named NoName.
    std::string text = (name && *name) ? name : "NoName";
    // The reader ends a quoted name at the first double quote. One left in place would cut the
    // name short and the ">" expected after it would not match, so arm"L is written as arm_L.
    for (char& c : text)
        if (c == '"') c = '_';
    return text;
}

// Children that the dump holds: groups and first-generation meshes.
bool isDumped(const zuImpTreeBuilder* child)
{
    // The reader tries a group and then a mesh for each child, so a further type let in here needs
    // its own branch in zuImpGroupBuilder::readXMLFile.
    return zuImpGroupBuilder::dynamicCast(child) || zuImpGeometryBuilder::dynamicCast(child);
}

// The shortest lines the readers accept for one entry of each list.
constexpr const char* kVertexLine = "<vtx Id=%d x=%f y=%f z=%f>";
constexpr const char* kNormalLine = "<norm Id=%d x=%f y=%f z=%f>";
constexpr const char* kColorLine = "<col Id=%d r=%f g=%f b=%f a=%f>";
constexpr const char* kUVLine = "<uvw Id=%d u=%f v=%f w=%f>";
// A UV set may be empty, so its shortest form is the opening and closing text alone. A longer
// pattern would make countFits refuse counts that are valid.
constexpr const char* kUVSetLines = "<textureUVW number=%d></texturesUVW>";
// The normId, colId and uvwId fields are left out because a corner carries them only when the mesh
// has such data.
constexpr const char* kTriangleLine = "<tri Id=%d shId=%d><pt vtxId=%d><pt vtxId=%d><pt vtxId=%d></tri>";
// An empty shader slot is a line without a body, which makes this line the lower bound for filled
// slots too.
constexpr const char* kShaderLine = "<shader type=%d>";
// A child may be a group or a mesh. The empty group is the shorter of the two, so it is the bound
// for both.
constexpr const char* kChildLines = "<group number=%d></group>";
constexpr const char* kMatrixLines = "<matrix time=%f>%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f</matrix>";
constexpr const char* kTextureLine = "<texture Id=%d filename=\"\">";

// Reads "<tag Id=%d" and checks the Id against the entry's position.
bool readId(Reader& in, const char* head, int expected)
{
    int id = -1;
    if (!in.fields(head, 1, &id)) return in.fail(std::string("a line does not match ") + head);
    // The Id must equal the loop index, so an entry that is repeated, skipped or out of order
    // stops the read here.
    if (id != expected) return in.fail("an Id is not its position");
    return true;
}

// Reads one list entry: "<tag Id=%d" at its position, the fields of
// `rest` and ">"; notes "`what` does not match" otherwise.
template <class... F>
bool readEntry(Reader& in, const char* head, int i, const char* rest, const char* what, F*... fields)
{
    // The number of pointers passed is also the number of conversions expected, so `rest` needs
    // exactly one conversion for each of them.
    if (readId(in, head, i) && in.fields(rest, int(sizeof...(F)), fields...) && in.text(">")) return true;
    // When readId has already noted its more exact reason, this one falls on the same byte and
    // noteXMLReadError keeps the first.
    return in.fail(std::string(what) + " does not match");
}

// Reads a list element "<open number=%d>", `count` entries by `entry` and
// the closing text.
template <class Size, class Entry>
bool readList(Reader& in, const char* open, const char* entryLine, const char* close, Size size, Entry entry)
{
    int count = 0;
    // The count is checked against the bytes left in the file before `size` sees it, so a damaged
    // number cannot ask for storage far beyond what the file could describe.
    if (!in.count(open, entryLine, count)) return false;
    // Sizing comes before the loop because the entry callbacks store by index into what `size` has
    // set up.
    size(count);
    // A failed entry leaves the file position where it stopped. Nothing is undone here: whoever
    // wants to try another reading has to seek back.
    for (int i = 0; i < count; ++i)
        if (!entry(i)) return false;
    return in.expect(close);
}

// Checks a shader's textures element before the shader reads it: a count
// that the file can hold, Ids in place, names bounded and relative to the
// folder. True when none starts here.
bool checkTextures(Reader& in)
{
    const long start = in.tell();
    int count = 0;
    if (!in.fields("<textures number=%d", 1, &count)) return in.rewind(start);
    bool ok = in.expect(">") && in.countFits(count, kTextureLine);
    for (int i = 0; ok && i < count; ++i) {
        std::string name;
        ok = readId(in, "<texture Id=%d", i) && in.expect("filename=") && in.quotedName(name) &&
             in.expect(">");
        // An empty filename is accepted, so it has to be tested first: staysInFolder answers false
        // for an empty name.
        if (ok && !name.empty() && !xmldump::staysInFolder(name))
            ok = in.fail("the texture name \"" + name + "\" leaves its folder");
    }
    // This pass only checks. The position goes back whether or not the check passed, so that the
    // shader then reads the same bytes and stores them.
    in.seek(start);
    return ok;
}

} // namespace

// ---- writing ------------------------------------------------------------------------------

void zuImpTreeBuilder::writeXMLFile()
{
    if (_root) getTransformBuilder()->writeXMLFile(_root->getFileXML());
}

void zuImpTransformBuilder::writeXMLFile(zuFile* file) const
{
    if (!file) return;
    // A builder without keys still writes an empty element. Reading it back gives false for the
    // count of 0, and the tree builder then takes a fresh transform builder.
    file->printf("<matrices number=%d>\n", getKeyCount());
    for (int k = 0; k < getKeyCount(); ++k) {
        file->printf("<matrix time=%f>\n", double(getKeyTime(k)));
        const zuMatrix44f m = getKeyMatrix(k);
        for (int r = 0; r < 4; ++r)
            file->printf("%f %f %f %f\n", double(m.m[r][0]), double(m.m[r][1]), double(m.m[r][2]),
                         double(m.m[r][3]));
        file->printf("</matrix>\n");
    }
    file->printf("</matrices>\n");
}

void zuImpGroupBuilder::writeXMLFile()
{
    zuFile* file = _root ? _root->getFileXML() : nullptr;
    if (!file) return;
    // The counter belongs to the root, so nested groups share it through the reference. The
    // increment below needs its decrement at the end of the method, or later siblings would be
    // measured as deeper than they are.
    int& depth = _root->xmlGroupDepth();
    if (depth >= zuImpSceneGraphBuilder::kMaxXMLGroupDepth) {
        zuReportError("The group %s is nested deeper than %d groups and is not dumped", getName(),
                      zuImpSceneGraphBuilder::kMaxXMLGroupDepth);
        return;
    }
    ++depth;
    // The number of children is written ahead of them, so the list is filtered first. Counting all
    // children would announce entries that are then not written, and the reader would fail on the
    // missing ones.
    std::vector<zuImpTreeBuilder*> dumped;
    for (int i = 0; i < getChildCount(); ++i)
        if (isDumped(getChild(i))) dumped.push_back(getChild(i));
    file->printf("<group number=%d>\n", int(dumped.size()));
    for (zuImpTreeBuilder* child : dumped) {
        // A child finds the dump file through its own _root. It is pointed at this root for the
        // write and gets its former root back afterwards, so dumping does not change which scene
        // it belongs to.
        zuImpSceneGraphBuilder* childRoot = child->getSceneGraphBuilder();
        child->setRoot(_root);
        child->writeXMLFile();
        child->setRoot(childRoot);
    }
    // The matrices go last, directly before the closing text, because the readers look for them
    // only after all children or mesh lists.
    zuImpTreeBuilder::writeXMLFile();
    file->printf("</group>\n");
    --depth;
}

void zuImpGeometryBuilder::writeXMLFile()
{
    zuFile* file = _root ? _root->getFileXML() : nullptr;
    if (!file) return;
    file->printf("<mesh name=\"%s\">\n", dumpName(getName()).c_str());
    file->printf("<vertices number=%d>\n", getVerticesCount());
    for (int i = 0; i < getVerticesCount(); ++i) {
        const zuVec3f& p = _vertexCache->get(i);
        file->printf("<vtx Id=%d x=%f y=%f z=%f>\n", i, double(p.x), double(p.y), double(p.z));
    }
    file->printf("</vertices>\n");
    // A missing cache counts as zero. The same number decides below whether the triangle corners
    // carry a normId, so the list and the corners stay in step for the reader.
    const int normals = _normalCache ? _normalCache->getCount() : 0;
    file->printf("<normals number=%d>\n", normals);
    for (int i = 0; i < normals; ++i) {
        const zuVec3f& n = _normalCache->get(i);
        file->printf("<norm Id=%d x=%f y=%f z=%f>\n", i, double(n.x), double(n.y), double(n.z));
    }
    file->printf("</normals>\n");
    const int colors = _colorCache ? _colorCache->getCount() : 0;
    file->printf("<colors number=%d>\n", colors);
    for (int i = 0; i < colors; ++i) {
        const zuVec4f& c = _colorCache->get(i);
        file->printf("<col Id=%d r=%f g=%f b=%f a=%f>\n", i, double(c.x), double(c.y), double(c.z),
                     double(c.w));
    }
    file->printf("</colors>\n");
    file->printf("<uvSets number=%d>\n", getUVSetCount());
    for (int s = 0; s < getUVSetCount(); ++s) {
        const zuVec3fList* set = _uvSets->get(s);
        // A null set is written as an empty one and not skipped, since the sets are told apart by
        // their position.
        const int n = set ? set->getCount() : 0;
        file->printf("<textureUVW number=%d>\n", n);
        for (int i = 0; i < n; ++i) {
            const zuVec3f& uv = set->get(i);
            file->printf("<uvw Id=%d u=%f v=%f w=%f>\n", i, double(uv.x), double(uv.y), double(uv.z));
        }
        file->printf("</texturesUVW>\n");
    }
    file->printf("</uvSets>\n");
    file->printf("<triangles number=%d>\n", getTriangleCount());
    for (int t = 0; t < getTriangleCount(); ++t) {
        const zuImpTriangle* tri = _triangleCache->get(t);
        const zuImpTriangleTextureCoordsList* records = tri->getUVIndices();
        // Only the first record of a triangle is dumped, however many UV sets the mesh has. The
        // reader puts it back as the record of set 0.
        const zuImpTriangleTextureCoords* uv =
            (records && records->getCount() > 0) ? records->get(0) : nullptr;
        file->printf("<tri Id=%d shId=%d>", t, tri->getShaderIndex());
        for (int c = 0; c < 3; ++c) {
            file->printf("<pt");
            file->printf(" vtxId=%d", tri->getPointIndex(c));
            if (normals > 0) file->printf(" normId=%d", tri->getNormalIndex(c));
            if (colors > 0) file->printf(" colId=%d", tri->getColorIndex(c));
            // The field depends on the mesh having UV sets and not on this triangle having a
            // record. A triangle without one writes -1 three times, because the reader expects the
            // field in all corners or in none.
            if (getUVSetCount() > 0) file->printf(" uvwId=%d", uv ? uv->getIndex(c) : -1);
            file->printf(">");
        }
        file->printf("</tri>\n");
    }
    file->printf("</triangles>\n");
    file->printf("<shaders number=%d>\n", getShaderCount());
    for (int i = 0; i < getShaderCount(); ++i) {
        const zuImpShaderBuilder* shader = getShader(i);
        // A null shader keeps its slot as type 0, so the shader indices of the triangles still
        // point at the right entries after reading.
        file->printf("<shader type=%d>\n", shader ? 1 : 0);
        if (shader) shader->writeXMLFile(file);
    }
    file->printf("</shaders>\n");
    zuImpTreeBuilder::writeXMLFile();
    file->printf("</mesh>\n");
}

// ---- reading ------------------------------------------------------------------------------

bool zuImpTransformBuilder::readXMLFile(zuImpSceneGraphBuilder* root, const char* /*folder*/)
{
    Reader in(root);
    if (!in) return false;
    const long start = in.tell();
    int count = 0;
    // A missing element puts the position back, so the caller can still match its own closing
    // text. From here on a failure leaves the position inside the element, and that closing text
    // then fails to match.
    if (!in.fields("<matrices number=%d", 1, &count)) return in.rewind(start);
    if (!in.expect(">") || !in.countFits(count, kMatrixLines)) return false;
    // The dump holds no center of rotation, so the builder gets zero and not a value from before
    // the read.
    _centerOfRotation = zuVec3f(0.f, 0.f, 0.f);
    for (int k = 0; k < count; ++k) {
        float time = 0.f;
        if (!in.fields("<matrix time=%f", 1, &time) || !in.text(">"))
            return in.fail("a matrix line does not match");
        zuMatrix44f m;
        for (int r = 0; r < 4; ++r)
            if (!in.fields("%f %f %f %f", 4, &m.m[r][0], &m.m[r][1], &m.m[r][2], &m.m[r][3]))
                return in.fail("a matrix row does not match");
        if (!in.expect("</matrix>")) return false;
        // Keys are added while reading, so a failure further on leaves this builder partly filled.
        // zuImpTreeBuilder::readXMLFile keeps the builder only when the result is true.
        addKeyFrame(time, m);
    }
    // False has two meanings here: a damaged element, or a well-formed one without keys. The
    // caller tells them apart by whether its closing text follows.
    return in.expect("</matrices>") && count != 0;
}

bool zuImpTreeBuilder::readXMLFile(zuImpSceneGraphBuilder* root, const char* folder)
{
    _root = root;
    // The keys are read into a separate builder, so that a read that breaks off halfway cannot
    // leave some of its keys on this tree.
    zuSmartPointer<zuImpTransformBuilder> transform =
        zuAdopt(zuImpTransformBuilder::_instantiateFromPool(nullptr));
    transform->setName(getName());
    if (transform->readXMLFile(root, folder)) {
        setTransformBuilder(transform);
        validateTransform();
    } else {
        setTransformBuilder(zuAdopt(zuImpTransformBuilder::_instantiateFromPool(nullptr)));
    }
    // The result is true even without a transform, since matrices are optional. A damaged element
    // shows up in the caller, whose expected "</group>" or "</mesh>" is not at the position where
    // reading stopped.
    return true;
}

bool zuImpGroupBuilder::readXMLFile(zuImpSceneGraphBuilder* root, const char* folder)
{
    if (!root) {
        zuReportError("Scene graph builder is NULL, cannot read %s", folder ? folder : "");
        return false;
    }
    Reader in(root);
    if (!in) return false;
    const long start = in.tell();
    int count = 0;
    // This is how a child's type is found out: the position goes back with no reason noted, and
    // the caller tries the same bytes as a mesh.
    if (!in.fields("<group number=%d", 1, &count)) return in.rewind(start);
    int& depth = root->xmlGroupDepth();
    if (depth >= zuImpSceneGraphBuilder::kMaxXMLGroupDepth) {
        in.fail("groups are nested too deep");
        return in.rewind(start);
    }
    if (!in.expect(">") || !in.countFits(count, kChildLines)) return in.rewind(start);
    // The loop leaves by break and not by return, so the decrement below is reached on failure
    // too. A count left too high would refuse valid groups later in the same dump.
    ++depth;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        const long childStart = in.tell();
        zuSmartPointer<zuImpTreeBuilder> child = zuAdopt(zuImpGroupBuilder::_instantiateFromPool(nullptr));
        // A failed group read has put the position back to the child's start, so the mesh attempt
        // begins at the same byte without a seek here.
        if (!child->readXMLFile(root, folder)) {
            child = zuAdopt(zuImpGeometryBuilder::_instantiateFromPool(nullptr));
            if (!child->readXMLFile(root, folder)) {
                // The mesh read may stop midway, so the position is put back first. The general
                // reason is then noted at the child's start, and a more exact one noted further on
                // inside the child wins over it.
                in.seek(childStart);
                in.fail("a child is neither a group nor a mesh");
                ok = false;
                break;
            }
        }
        appendChild(child);
        child->setRoot(root);
    }
    --depth;
    // The base read comes after the children because it consumes the matrices that the writer
    // places behind them.
    if (ok) ok = zuImpTreeBuilder::readXMLFile(root, folder) && in.expect("</group>");
    return ok || in.rewind(start);
}

bool zuImpGeometryBuilder::readXMLFile(zuImpSceneGraphBuilder* root, const char* folder)
{
    Reader in(root);
    if (!in) return false;
    const long start = in.tell();
    if (!in.text("<mesh name=")) return in.rewind(start);
    std::string name;
    // Past the opening text a failure no longer rewinds. The group that reads this child seeks
    // back to the child's start itself.
    if (!in.quotedName(name) || !in.expect(">")) return false;
    setName(name.c_str());

    zuVec3f v;
    zuVec4f c;
    if (!readList(
            in, "<vertices number=%d", kVertexLine, "</vertices>", [&](int n) { setVerticesCount(n); },
            [&](int i) {
                if (!readEntry(in, "<vtx Id=%d", i, " x=%f y=%f z=%f", "a vertex line", &v.x, &v.y, &v.z))
                    return false;
                setVertex(i, v);
                return true;
            }))
        return false;
    if (!readList(
            in, "<normals number=%d", kNormalLine, "</normals>", [&](int n) { setNormalCount(n); },
            [&](int i) {
                if (!readEntry(in, "<norm Id=%d", i, " x=%f y=%f z=%f", "a normal line", &v.x, &v.y, &v.z))
                    return false;
                setNormal(i, v);
                return true;
            }))
        return false;
    _hasNormals = true;
    // Taken from the cache after the list was read, because this number decides whether the corner
    // lines below must hold a normId. It mirrors the test in the writer.
    const int normals = _normalCache ? _normalCache->getCount() : 0;
    if (!readList(
            in, "<colors number=%d", kColorLine, "</colors>", [&](int n) { setVertexColorCount(n); },
            [&](int i) {
                if (!readEntry(in, "<col Id=%d", i, " r=%f g=%f b=%f a=%f", "a colour line", &c.x, &c.y, &c.z,
                               &c.w))
                    return false;
                setVertexColor(i, c);
                return true;
            }))
        return false;
    const int colors = _colorCache ? _colorCache->getCount() : 0;
    if (!readList(
            in, "<uvSets number=%d", kUVSetLines, "</uvSets>", [&](int n) { setUVSetCount(n); },
            [&](int s) {
                // The outer list reads one set for each index s, and the inner list first sizes
                // that set and then fills it. An inner failure ends both lists.
                return readList(
                    in, "<textureUVW number=%d", kUVLine, "</texturesUVW>",
                    [&](int n) { setTextureCoordCount(s, n); },
                    [&](int i) {
                        if (!readEntry(in, "<uvw Id=%d", i, " u=%f v=%f w=%f", "a UV line", &v.x, &v.y, &v.z))
                            return false;
                        setTextureCoord(s, i, v);
                        return true;
                    });
            }))
        return false;
    const bool uvSets = getUVSetCount() > 0;
    if (!readList(
            in, "<triangles number=%d", kTriangleLine, "</triangles>", [](int) {},
            [&](int t) {
                auto tri = zuAdopt(zuImpTriangle::_instantiateFromPool(nullptr));
                // The UV indices are gathered over all three corners, since they are stored with
                // one call after the corner loop.
                int shader = 0, uv[3] = {-1, -1, -1};
                if (!readId(in, "<tri Id=%d", t) || !in.fields(" shId=%d", 1, &shader) || !in.text(">"))
                    return in.fail("a triangle line does not match");
                tri->setShaderIndex(shader);
                for (int corner = 0; corner < 3; ++corner) {
                    int point = -1, normal = -1, colour = -1;
                    // The fields are read in the writer's order: vertex, normal, colour, UV. Which
                    // ones are present follows from the counts read earlier, so a field the lists
                    // do not call for fails at the ">" that closes the corner.
                    bool ok = in.text("<pt") && in.fields(" vtxId=%d", 1, &point);
                    if (ok && normals > 0) ok = in.fields(" normId=%d", 1, &normal);
                    if (ok && colors > 0) ok = in.fields(" colId=%d", 1, &colour);
                    if (ok && uvSets) ok = in.fields(" uvwId=%d", 1, &uv[corner]);
                    if (!ok || !in.text(">")) return in.fail("a triangle corner does not match");
                    tri->setPointIndex(corner, point);
                    if (normals > 0) tri->setNormalIndex(corner, normal);
                    if (colors > 0) tri->setColorIndex(corner, colour);
                }
                if (uvSets) tri->appendUVIndices(0, uv[0], uv[1], uv[2]);
                addTriangle(tri);
                return in.expect("</tri>");
            }))
        return false;
    if (!readList(
            in, "<shaders number=%d", kShaderLine, "</shaders>", [&](int n) { setShaderCount(n); },
            [&](int i) {
                int type = 0;
                if (!in.fields("<shader type=%d", 1, &type) || !in.text(">"))
                    return in.fail("a shader line does not match");
                // An empty slot ends here. setShaderCount has made room for it and nothing follows
                // its line.
                if (type <= 0) return true;
                auto shader = zuAdopt(zuImpMultiTextureShaderBuilder::_instantiateFromPool(nullptr));
                if (zuImpMaterial* material = shader->getMaterial())
                    material->setDiffuse(zuVec4f(1.f, 1.f, 1.f, 1.f));
                if (!checkTextures(in)) return false;
                // White space is skipped before the position is saved, so that skipping alone
                // cannot look like progress in the comparison below.
                in.skipSpace();
                const long before = in.tell();
                // This only peeks at the element. The seek after it gives the shader the whole
                // text, including the opening that the match consumed.
                const bool hasElement = in.text("<textures");
                in.seek(before);
                shader->readXMLFile(root, in.file(), folder);
                // No result is taken from the shader's read, so an unmoved position in front of an
                // element is the sign that nothing of it was read.
                if (hasElement && in.tell() == before) return in.fail("a textures element does not match");
                setShader(i, shader);
                return true;
            }))
        return false;
    if (!zuImpTreeBuilder::readXMLFile(root, folder) || !in.expect("</mesh>")) return false;
    _root = root;
    // Validation comes last, when the lists, the shaders, the transform and the root are all in
    // place.
    validate();
    return true;
}

// ---- the scene-graph builder's dump file ----------------------------------------------------

zuFile* zuImpSceneGraphBuilder::getFileXML()
{
    // Only the file object is made here, under the default name. Opening it is left to the dump's
    // write and read calls.
    if (!_xmlFile) setFileXML(kDefaultXMLFileName);
    return _xmlFile;
}

void zuImpSceneGraphBuilder::setFileXML(const char* path)
{
    // A new object replaces the former one and is not opened yet. The path is kept beside it
    // because the open calls and the reports use it.
    _xmlFile = zuAdopt(zuFile::_instantiateFromPool(nullptr));
    _xmlFilePath = zuStringRef(path ? path : kDefaultXMLFileName);
}

void zuImpSceneGraphBuilder::setFileXML(zuFile* file)
{
    // Passing null drops the file, and the next getFileXML then goes back to the default name.
    _xmlFile = file;
    _xmlFilePath = zuStringRef(file ? file->getFileName() : "");
}

void zuImpSceneGraphBuilder::noteXMLReadError(const std::string& reason)
{
    const long at = _xmlFile ? _xmlFile->tell() : -1;
    // The reason furthest into the file is kept, and the first one when two share a byte. A reason
    // noted at byte 120 thus survives when an enclosing group seeks back to byte 80 and notes its
    // own.
    if (at <= _xmlReadErrorAt) return;
    _xmlReadErrorAt = at;
    _xmlReadError = zuStringRef(reason);
}

void zuImpSceneGraphBuilder::writeXMLFile()
{
    zuFile* file = getFileXML();
    // True when this call is the one that opens the file. A file that is open already is written
    // from its current position and stays open.
    const bool opened = !file->isOpen();
    if (opened && !file->open(_xmlFilePath, "wb")) {
        zuReportError("The XML dump %s %s.", _xmlFilePath.c_str(), file->getError());
        return;
    }
    // Starts the nesting count afresh, whatever an earlier dump or read left in it.
    _xmlGroupDepth = 0;
    // The group writer takes the file from _root and writes nothing without one, so the scene has
    // to be its own root first.
    _root = this;
    zuImpGroupBuilder::writeXMLFile();
    // Whole or not at all: a dump whose writes failed leaves no file.
    if (opened && !file->close())
        zuReportError("The XML dump %s %s.", _xmlFilePath.c_str(), file->getError());
}

bool zuImpSceneGraphBuilder::readXMLFile(const char* folder)
{
    zuFile* file = getFileXML();
    const bool opened = !file->isOpen();
    if (opened && !file->open(_xmlFilePath, "rb")) {
        zuReportError("The XML dump %s could not be opened.", _xmlFilePath.c_str());
        return false;
    }
    // The dump is read into a separate scene. This one keeps its children, transform and textures
    // when the read fails, and receives the result only once it is complete.
    zuSmartPointer<zuImpSceneGraphBuilder> staging =
        zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
    staging->setFileXML(file);
    // Setting the file also replaced the path by the file's own name, so the path of this scene is
    // copied after it and not before.
    staging->_xmlFilePath = _xmlFilePath;
    // This is the reason reported when the first element is not a group, a case in which the group
    // reader notes nothing.
    staging->_xmlReadError = "no group element starts the dump";
    const long start = file->tell();
    // Starting at the current byte and not at a lower one lets a later reason replace the default
    // only if it lies further into the file.
    staging->_xmlReadErrorAt = start;
    // The call names the group class because the method of the same name here takes only a folder
    // and hides the inherited one.
    const bool ok = staging->zuImpGroupBuilder::readXMLFile(staging, folder);
    if (ok) {
        _xmlReadError = zuStringRef();
        adoptXMLTree(staging);
    } else {
        _xmlReadError = staging->_xmlReadError;
        zuReportError("The XML dump %s cannot be read: %s (byte %ld).", _xmlFilePath.c_str(),
                      _xmlReadError.c_str(), staging->_xmlReadErrorAt);
        // The position goes back so that a caller who passed in an open file can try another
        // reading from the same byte.
        file->seek(start);
    }
    if (opened) file->close();
    return ok;
}

void zuImpSceneGraphBuilder::adoptXMLTree(zuImpSceneGraphBuilder* staging)
{
    if (zuImpTextureMapBuilder* textures = staging->_textureMapPool) {
        // The textures join the pool of this scene under the identifiers they were read with,
        // since the scene they were collected in is let go after the read.
        zuImpTextureMapBuilder* pool = getTextureMapPool();
        for (int i = 0; i < textures->getTextureCount(); ++i)
            pool->addTextureMap(textures->getTexBind(i), textures->getTextureIdentifier(i));
    }
    // A dump without keys for the scene itself leaves the present transform of this scene in
    // place.
    if (staging->getTransformBuilder() && staging->getTransformBuilder()->getKeyCount() > 0) {
        setTransformBuilder(staging->getTransformBuilder());
        validateTransform();
    }
    // Children take this root; meshes are validated (queued) here.
    std::vector<zuImpTreeBuilder*> pending;
    for (int i = 0; i < staging->getChildCount(); ++i) {
        appendChild(staging->getChild(i));
        pending.push_back(staging->getChild(i));
    }
    // An explicit stack walks the whole tree, because the nested groups and meshes also still
    // refer to the scene they were read into.
    while (!pending.empty()) {
        zuImpTreeBuilder* tree = pending.back();
        pending.pop_back();
        tree->setRoot(this);
        // Reading has validated this transform once, under the other root. It is done again now
        // that the tree belongs to this one.
        if (tree->getTransformBuilder() && tree->getTransformBuilder()->getKeyCount() > 0)
            tree->validateTransform();
        if (auto* group = zuImpGroupBuilder::dynamicCast(tree))
            for (int i = 0; i < group->getChildCount(); ++i) pending.push_back(group->getChild(i));
        if (auto* mesh = zuImpGeometryBuilder::dynamicCast(tree)) mesh->validate();
    }
}

} // namespace Qel::Exp
