/*
 * Turns a COLLADA primitive of lines or triangles into a geometry builder with indexed positions,
 * normals and texture coordinates. createForCurrent runs buildPrimitive on the current element and
 * records the outcome in latest, where latestBuild finds it by element. buildPrimitive collects
 * the inputs and index list with primitiveData; findInput then locates the source of a semantic,
 * and readInput copies its tuples and indices into a module. Budget and cancel checks go through
 * the driver that attach sets, and are skipped without one. An empty result means that the
 * primitive is turned off, unsupported or dropped, or that the load stopped or ran out of budget.
 */
#include "collada/GeometryExport.h"

#include <QCoreApplication>
#include <dom/domAccessor.h>
#include <dom/domFloat_array.h>
#include <dom/domInputLocalOffset.h>
#include <dom/domP.h>
#include <dom/domSource.h>
#include <algorithm>
#include <vector>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpId.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "DomAccess.h"
#include "collada/ColladaImporter.h"
#include "collada/ImporterSettings.h"

namespace collada {

using Qel::Core::zuAdopt;
using Qel::Exp::zuImpGeometryBuilder2;
using Qel::Exp::zuImpGeometryModule;
using Qel::Exp::zuImpTreeBuilder;

namespace {

// Indexed by primitive type, so the order must match the kPrimitive constants. Slot 0 is a
// placeholder that primitiveType skips, which leaves valid types above 0.
const char* const kPrimitiveNames[kPrimitiveTypeCount] = {"",          "lines",   "linestrips", "triangles",
                                                          "tristrips", "trifans", "polygons",   "polylist"};

int primitiveType(daeElement* element)
{
    const char* tag = element ? element->getElementName() : nullptr;
    if (!tag || !*tag) return -1;
    for (int i = 1; i < kPrimitiveTypeCount; ++i)
        if (std::strcmp(tag, kPrimitiveNames[i]) == 0) return i;
    return -1;
}

// One input of a primitive, found by semantic and ordinal.
struct InputRecord {
    // Borrowed from the document, so a record is usable only while the document's elements live.
    const daeTArray<double>* values = nullptr; // the source's float_array
    unsigned long long stride = 0;
    unsigned long long tuples = 0; // min(count attribute, values present) / stride
    unsigned long long offset = 0;
    long long set = -1; // -1 when the input has none
};

// Clamping to this before adding 1 keeps the largest 64-bit offset from wrapping round to 0 values
// per corner.
constexpr unsigned long long kMaxOffset = INT32_MAX;

// The primitive's inputs and its index list.
struct PrimitiveData {
    std::vector<ColladaDOM141::domInputLocalOffset*> inputs;
    const daeTArray<unsigned long long>* p = nullptr;
    // Inputs at offsets 0, 1 and 2 make 3 values per corner, so corner j starts at p[3 * j].
    // Inputs may share an offset, which is why the largest one counts and not the number of
    // inputs.
    unsigned long long valuesPerCorner = 0; // 1 + the largest offset
    unsigned long long largestOffset = 0;   // as the document writes it
};

PrimitiveData primitiveData(daeElement* primitive)
{
    PrimitiveData data;
    for (daeElement* child : childElements(primitive)) {
        if (auto* input = daeSafeCast<ColladaDOM141::domInputLocalOffset>(child)) {
            data.inputs.push_back(input);
            // An offset beyond any index list makes the primitive empty.
            const unsigned long long offset = std::min(input->getOffset(), kMaxOffset);
            if (offset + 1 > data.valuesPerCorner) data.valuesPerCorner = offset + 1;
            // Kept unclamped, since buildPrimitive compares it with the length of the index list
            // and quotes it in its warning.
            data.largestOffset = std::max<unsigned long long>(data.largestOffset, input->getOffset());
        } else if (auto* p = daeSafeCast<ColladaDOM141::domP>(child)) {
            // Only the first "p" is used; later ones are ignored.
            if (!data.p) data.p = &p->getValue();
        }
    }
    return data;
}

// The source an input names for the semantic: its own, or through the
// "vertices" element a VERTEX input names.
daeElement* candidateSource(ColladaDOM141::domInputLocalOffset* input, const char* semantic)
{
    const char* own = input->getSemantic();
    if (!own) return nullptr;
    // A VERTEX input stands for the inputs listed under "vertices", so POSITION is usually reached
    // this way. Whatever is found there is indexed with the offset and set of the VERTEX input
    // itself, as findInput reads both from that one.
    if (std::strcmp(own, "VERTEX") == 0) {
        daeElement* vertices = resolveReference(input, "source");
        if (!isNamed(vertices, "vertices")) return nullptr;
        for (daeElement* child : childElements(vertices)) {
            if (!isNamed(child, "input")) continue;
            // The first child with the semantic decides; later ones are not looked at.
            if (attributeText(child, "semantic") == semantic) return resolveReference(child, "source");
        }
        return nullptr;
    }
    return std::strcmp(own, semantic) == 0 ? resolveReference(input, "source") : nullptr;
}

bool findInput(const PrimitiveData& data, const char* semantic, int ordinal, InputRecord& out)
{
    int counted = 0;
    for (ColladaDOM141::domInputLocalOffset* input : data.inputs) {
        daeElement* source = candidateSource(input, semantic);
        if (!isNamed(source, "source")) continue;
        // Only inputs that lead to a "source" element are counted, so ordinal 1 of TEXCOORD is the
        // second such input in document order, whatever its set attribute says.
        if (counted++ != ordinal) continue;
        auto* array = daeSafeCast<ColladaDOM141::domFloat_array>(firstChild(source, "float_array"));
        if (!array) return false;
        out.values = &array->getValue();
        out.offset = input->getOffset();
        out.set = input->isAttributeSet("set") ? (long long)input->getSet() : -1;
        auto* accessor = daeSafeCast<ColladaDOM141::domAccessor>(
            firstChild(firstChild(source, "technique_common"), "accessor"));
        // Without an accessor the stride is taken as 1, which readInput then refuses for
        // positions, normals and texture coordinates, as they need a width of 3 or 2.
        out.stride = accessor ? accessor->getStride() : 1;
        const unsigned long long present = out.values->getCount();
        const unsigned long long declared = array->getCount();
        // A count of 12 with 10 values present and stride 3 gives min(12, 10) / 3 = 3 whole
        // tuples, so no tuple reaches past the values. A stride of 0 gives none and avoids the
        // division.
        out.tuples = out.stride == 0 ? 0 : std::min(declared, present) / out.stride;
        return true;
    }
    return false;
}

// Corners or values read between two looks at the cancel.
constexpr unsigned long long kValuesPerStopCheck = Qel::Exp::zuImpSceneGraphBuilder::kStepsPerStopCheck;

// Reads one input: its tuples (first `width` components) and one index per
// corner; false when the input is missing, its stride is below the width,
// an index lies outside its tuples (`outOfRange` is set then), or the load
// stopped (`stopped` answers it, asked every kValuesPerStopCheck values).
template <class Store, class Stopped>
bool readInput(const PrimitiveData& data, const char* semantic, int ordinal, unsigned width,
               unsigned long long corners, InputRecord& input, std::vector<int>& indices, bool& outOfRange,
               Store store, const Stopped& stopped)
{
    if (!findInput(data, semantic, ordinal, input)) return false;
    // store reads `width` values from the start of each tuple; with a shorter stride it would run
    // into the next tuple, or past the end at the last one.
    if (input.stride < width) return false;
    // Tuple numbers and indices are handed on as int, so a larger source is refused here, without
    // setting outOfRange.
    if (input.tuples > (unsigned long long)INT32_MAX) return false;
    indices.resize(std::size_t(corners));
    const daeTArray<unsigned long long>& p = *data.p;
    for (unsigned long long j = 0; j < corners; ++j) {
        if (j % kValuesPerStopCheck == 0 && stopped()) return false;
        // With 3 values per corner and an input at offset 1, corner 2 reads p[7]. There is no
        // bounds check here: the caller must derive corners from the length of p, as
        // buildPrimitive does.
        const unsigned long long index = p[std::size_t(j * data.valuesPerCorner + input.offset)];
        if (index >= input.tuples) {
            // Tells a bad index from a missing input: buildPrimitive drops the whole primitive for
            // the first, but only leaves out the module for the second.
            outOfRange = true;
            return false;
        }
        indices[std::size_t(j)] = int(index);
    }
    const daeTArray<double>& values = *input.values;
    for (unsigned long long t = 0; t < input.tuples; ++t) {
        if (t % kValuesPerStopCheck == 0 && stopped()) return false;
        // Every tuple is stored, even one that no corner uses, so the indices can be kept as the
        // document has them.
        store(int(t), &values[std::size_t(t * input.stride)]);
    }
    return true;
}

void copyIndices(zuImpGeometryModule* module, const std::vector<int>& indices)
{
    // The smaller count bounds the loop, so neither the module nor the vector is overrun.
    // buildPrimitive appends the module to the builder before it calls this.
    const int n = std::min(module->getIndexCount(), int(indices.size()));
    for (int i = 0; i < n; ++i) module->setIndex(i, indices[std::size_t(i)]);
}

} // namespace

bool GeometryExport::attach(ColladaImporter& importer)
{
    driver = &importer;
    // The same object is entered in both pass lists, so its state, such as latest and warned, is
    // shared between them.
    importer.addPass(ColladaImporter::PassList::Element, this);
    importer.addPass(ColladaImporter::PassList::Sub, this);
    return true;
}

bool GeometryExport::isNamed(const char* name) const
{
    return name && std::strcmp(name, "GeometryExport") == 0;
}

bool GeometryExport::isSupportedPrimitive(daeElement* element)
{
    const int type = primitiveType(element);
    if (type == kPrimitiveLines || type == kPrimitiveTriangles) return true;
    // Each known but unsupported type is reported once per exporter object. Elements that are no
    // primitive at all have type -1 and are refused silently.
    if (type > 0 && !warned[std::size_t(type)]) {
        warned[std::size_t(type)] = true;
        const QString text =
            QCoreApplication::translate(
                "GeometryExport", "COLLADA Primitive type <%1> is not supported, and will not be drawn.")
                .arg(QString::fromUtf8(kPrimitiveNames[type]));
        // The text goes in as an argument and not as the format, so a percent sign in a
        // translation is not read as a conversion.
        zuReportWarning("%s", text.toUtf8().constData());
    }
    return false;
}

int GeometryExport::entitySize(daeElement* primitive)
{
    const int type = primitiveType(primitive);
    // 0 doubles as "cannot be built", which primitiveName, primitiveMaterial,
    // textureCoordinateSets and buildPrimitive rely on.
    return type == kPrimitiveLines ? 2 : type == kPrimitiveTriangles ? 3 : 0;
}

std::string GeometryExport::primitiveName(daeElement* primitive)
{
    return entitySize(primitive) ? attributeText(primitive, "name") : std::string();
}

std::string GeometryExport::primitiveMaterial(daeElement* primitive)
{
    return entitySize(primitive) ? attributeText(primitive, "material") : std::string();
}

std::vector<int> GeometryExport::textureCoordinateSets(daeElement* primitive)
{
    std::vector<int> sets;
    if (!entitySize(primitive) || !uiOptionBool(kIncludeTextures)) return sets;
    const PrimitiveData data = primitiveData(primitive);
    InputRecord input;
    // Numbers the sets as buildPrimitive does, and the two must stay in step. If the first input
    // has no set and the second has set 3, the result is 0, 3.
    for (int i = 0; i < kMaxTextureCoordinateSets && findInput(data, "TEXCOORD", i, input); ++i)
        if (input.stride >= 2 && input.tuples <= (unsigned long long)INT32_MAX)
            sets.push_back(input.set < 0 ? i : int(std::min(input.set, (long long)INT32_MAX)));
    return sets;
}

ExportPass::BuilderRef GeometryExport::createForCurrent()
{
    zuSmartPointer<zuImpGeometryBuilder2> builder = buildPrimitive(current);
    // An empty result is recorded too, so a rebuild that yields nothing replaces the earlier
    // builder of the same element.
    if (current) latest[current] = builder.get();
    return builder;
}

zuImpGeometryBuilder2* GeometryExport::latestBuild(const daeElement* primitive) const
{
    // Null stands both for an element that was never built and for one whose last build gave
    // nothing.
    const auto found = latest.find(primitive);
    return found == latest.end() ? nullptr : found->second;
}

zuSmartPointer<zuImpGeometryBuilder2> GeometryExport::buildPrimitive(daeElement* primitive)
{
    using Qel::Exp::zuImpTreeBuilder;
    if (!primitive || (driver && driver->geometryOff()) || !uiOptionBool(kIncludeGeometry)) return {};
    const int size = entitySize(primitive);
    if (size == 0) return {};
    // The builder counts against the load's budget; each module's lists
    // count as they are made, and a module that would not fit is not made.
    if (driver && !driver->countBuilt(Qel::Core::zuLoadBudget::kSceneObjects, 1)) return {};
    const auto fits = [this](unsigned long long bytes) {
        return !driver || driver->fitsBudget(Qel::Core::zuLoadBudget::kGeometryBytes, bytes);
    };
    // A load that stopped (canceled, or beyond its budget) reads no further.
    const auto stopped = [this] { return driver && driver->abortRequested(); };
    auto builder = zuAdopt(zuImpGeometryBuilder2::_instantiateFromPool(nullptr));
    builder->setRoot(root);

    // Name: type[:name][:material]:count.
    const std::string declaredCount = attributeText(primitive, "count");
    QString name = QString::fromUtf8(primitive->getElementName());
    const std::string ownName = primitiveName(primitive), material = primitiveMaterial(primitive);
    if (!ownName.empty()) name += QLatin1Char(':') + QString::fromStdString(ownName);
    if (!material.empty()) name += QLatin1Char(':') + QString::fromStdString(material);
    bool countOk = false;
    const unsigned long long count = QString::fromStdString(declaredCount).toULongLong(&countOk);
    // This is the count the document declares, or 0 if it does not parse; the entities built may
    // be fewer.
    name += QLatin1Char(':') + QString::number(countOk ? count : 0);
    builder->setName(ColladaImporter::cutName(name).constData());

    // Entities: as many as "p" holds, the count attribute at most.
    const PrimitiveData data = primitiveData(primitive);
    // Triangles with 20 index values at 2 per corner give 20 / 2 / 3 = 3 whole triangles, even if
    // count says 5. A missing or unreadable count gives 0.
    unsigned long long entities = 0;
    if (data.p && data.valuesPerCorner > 0 && !data.inputs.empty())
        entities = std::min(countOk ? count : 0ULL,
                            (unsigned long long)data.p->getCount() / data.valuesPerCorner / (unsigned)size);
    // Keeps entities times 3 within int, as corner counts and indices are cast to it.
    if (entities > (unsigned long long)(INT32_MAX / 3)) entities = 0;
    // An offset past the whole index list leaves nothing to draw: said.
    if (data.p && !data.inputs.empty() && data.largestOffset >= data.p->getCount() && countOk && count > 0) {
        // Reported only when count promises something to draw; with no count or a zero one, the
        // primitive goes on to a builder without entities.
        zuReportWarning(
            "COLLADA primitive %s names the input offset %llu, beyond its index list of %llu values, "
            "and is dropped; each input's offset must be less than the values one corner takes.",
            builder->getName(), data.largestOffset, (unsigned long long)data.p->getCount());
        return {};
    }
    const unsigned long long corners = entities * (unsigned)size;
    builder->setEntitySize(size);
    builder->setEntityCount(int(entities));

    auto flags = zuAdopt(Qel::Exp::zuImpGeometryFlags::_instantiateFromPool(nullptr));
    flags->setCollidable(false);
    flags->setInvisible(false);
    builder->appendModule(flags);
    builder->setForceIndexed(uiOptionBool(kIndexedGeometry));
    switch (uiOptionInt(kBackFaceCullType)) {
    case 1: builder->setFaceCulling(zuImpTreeBuilder::DisableFaceCulling); break;
    case 2: builder->setFaceCulling(zuImpTreeBuilder::BackFaceCulling); break;
    case 3: builder->setFaceCulling(zuImpTreeBuilder::FrontFaceCulling); break;
    // Any other value of the option leaves the culling unspecified.
    default: builder->setFaceCulling(zuImpTreeBuilder::DontSpecifyFaceCulling); break;
    }
    builder->setMaterialMode(zuImpTreeBuilder::DontSpecifyMaterialMode);
    // Only the starting value: it is turned off below when no normals are read or there are no
    // corners.
    builder->setLightingState(zuImpTreeBuilder::EnableLighting);

    bool outOfRange = false;
    std::vector<int> indices;
    InputRecord input;
    if (corners > 0) {
        // Positions.
        auto positions = zuAdopt(Qel::Exp::zuImpGeometryPositions::_instantiateFromPool(nullptr));
        // The input is looked up before readInput does so again, because the tuple count is needed
        // first: for the budget, and to size the module before its vertices are stored.
        if (findInput(data, "POSITION", 0, input) && input.stride >= 3 &&
            input.tuples <= (unsigned long long)INT32_MAX) {
            // Three 4-byte floats per tuple and a 4-byte index per corner: 100 tuples and 300
            // corners ask for 1200 + 1200 = 2400 bytes.
            if (!fits(input.tuples * 12 + corners * 4)) return {};
            positions->setCount(int(input.tuples));
            if (readInput(
                    data, "POSITION", 0, 3, corners, input, indices, outOfRange,
                    [&](int t, const double* v) {
                        positions->setVertex(t, Qel::Math::zuVec3f(float(v[0]), float(v[1]), float(v[2])));
                    },
                    stopped)) {
                builder->appendModule(positions);
                copyIndices(positions, indices);
            }
        }
        // Normals.
        bool normalsRead = false;
        // Once an index was out of range the primitive will be dropped, so nothing more is read.
        if (!outOfRange && uiOptionBool(kIncludeNormals)) {
            auto normals = zuAdopt(Qel::Exp::zuImpGeometryNormals::_instantiateFromPool(nullptr));
            if (findInput(data, "NORMAL", 0, input) && input.stride >= 3 &&
                input.tuples <= (unsigned long long)INT32_MAX) {
                if (!fits(input.tuples * 12 + corners * 4)) return {};
                normals->setCount(int(input.tuples));
                normalsRead = readInput(
                    data, "NORMAL", 0, 3, corners, input, indices, outOfRange,
                    [&](int t, const double* v) {
                        normals->setNormal(t, Qel::Math::zuVec3f(float(v[0]), float(v[1]), float(v[2])));
                    },
                    stopped);
            }
            if (normalsRead) {
                builder->appendModule(normals);
                copyIndices(normals, indices);
            }
        }
        // Covers normals that are switched off, missing or unusable alike.
        if (!normalsRead) builder->setLightingState(zuImpTreeBuilder::DisableLighting);
        // Texture coordinates.
        if (!outOfRange && uiOptionBool(kIncludeTextures)) {
            int sets = 0;
            InputRecord probe;
            while (sets < kMaxTextureCoordinateSets && findInput(data, "TEXCOORD", sets, probe)) ++sets;
            for (int i = 0; i < sets && !outOfRange; ++i) {
                // An unusable set is skipped but keeps its ordinal, so the default numbers of
                // later sets do not shift.
                if (!findInput(data, "TEXCOORD", i, input) || input.stride < 2 ||
                    input.tuples > (unsigned long long)INT32_MAX)
                    continue;
                // Two 4-byte floats per tuple here, so 8 bytes instead of 12.
                if (!fits(input.tuples * 8 + corners * 4)) return {};
                auto uv = zuAdopt(Qel::Exp::zuImpGeometryTextureCoordinates::_instantiateFromPool(nullptr));
                uv->setCount(int(input.tuples));
                if (!readInput(
                        data, "TEXCOORD", i, 2, corners, input, indices, outOfRange,
                        [&](int t, const double* v) {
                            uv->setTextureCoordinate(t, Qel::Math::zuVec2f(float(v[0]), float(v[1])));
                        },
                        stopped))
                    continue;
                uv->setUVSetIndex(input.set < 0 ? i : int(std::min(input.set, (long long)INT32_MAX)));
                builder->appendModule(uv);
                copyIndices(uv, indices);
            }
        }
    } else {
        builder->setLightingState(zuImpTreeBuilder::DisableLighting);
    }
    // A stop makes readInput return false just as a missing input does, so it is asked for again
    // here; otherwise a half-read primitive would be returned as complete.
    if (stopped()) return {};
    if (outOfRange) {
        zuReportWarning("COLLADA primitive %s has indices outside its sources and is dropped.",
                        builder->getName());
        return {};
    }

    // Comes after the last early return, so a dropped or interrupted primitive is not registered
    // by this method.
    if (driver) driver->registerTree(primitive, builder);
    auto light = zuAdopt(Qel::Exp::zuImpStringId::_instantiateFromPool(nullptr));
    light->setString(primitive->getID());
    builder->setLightIdentifier(light);
    return builder;
}

} // namespace collada
