#include "collada/ExpatIOPlugin.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>
#include <dae/daeDatabase.h>
#include <dae/daeDocument.h>
#include <dae/daeErrorHandler.h>
#include <dae/daeMetaCMPolicy.h>
#include <dae/daeMetaElement.h>
#include <expat.h>
#include <zucore/zuHeapReserve.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReference.h>

#include "collada/NumberLists.h"
#include "Yield.h"
#include "collada/DomDatabase.h"
#include "collada/DomErrorRouting.h"
#include "collada/ImportNotices.h"
#include "collada/LoaderRules.h"

namespace collada {
namespace {

thread_local double lastParseYield = -1;
// The plug-in whose parse runs on this thread: expat's memory functions
// take no argument of their own.
thread_local ExpatIOPlugin* parsingPlugin = nullptr;
// Makes a plug-in the one parsing on this thread while it lives, and the
// one before it again after.
class ParsingOnThisThread {
public:
    explicit ParsingOnThisThread(ExpatIOPlugin* plugin) : before(std::exchange(parsingPlugin, plugin)) {}
    ~ParsingOnThisThread() { parsingPlugin = before; }
    ParsingOnThisThread(const ParsingOnThisThread&) = delete;
    ParsingOnThisThread& operator=(const ParsingOnThisThread&) = delete;

private:
    ExpatIOPlugin* before;
};
// Room before each block expat takes, for its size (and alignment).
constexpr std::size_t kParserBlockHeader = 16;

// White space runs become one blank; none at the ends.
std::string simplified(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    collada::takeListTokens(text, nullptr, [&out](std::string_view token) {
        if (!out.empty()) out += ' ';
        out += token;
    });
    return out;
}

// A URI as the document writes it (white space collapsed), kept whole and
// well-formed: the DOM's URIs take no blank, and a reference with one is
// one reference ("a b.tga"), not a list.
std::string uriText(const std::string& text) { return Qel::Core::zuWellFormedUri(simplified(text)); }

// Whether values of the attribute are set whole rather than token by token:
// string values.
bool takesWholeText(daeMetaAttribute* attribute)
{
    daeAtomicType* type = attribute->getType();
    return type && type->getTypeEnum() == daeAtomicType::StringRefType;
}

// Whether values of the attribute are URI references.
bool takesUri(daeMetaAttribute* attribute)
{
    daeAtomicType* type = attribute ? attribute->getType() : nullptr;
    return type && type->getTypeEnum() == daeAtomicType::ResolverType;
}

// Whether the schema gives the parent's type a place for a child of that
// name: its content model names it, or the type takes any element.
bool hasPlaceFor(daeElement* parent, const char* name)
{
    daeMetaElement* meta = parent->getMeta();
    if (!meta) return false;
    if (meta->getAllowsAny()) return true;
    daeMetaCMPolicy* model = meta->getCMRoot();
    return model && model->findChild(name);
}

// Whether the element is free-form content (of the type the schema gives
// to what it leaves open).
bool isFreeForm(daeElement* element) { return std::strcmp(element->getTypeName(), "any") == 0; }

std::string withoutFragment(const std::string& uri)
{
    const std::size_t hash = uri.find('#');
    return hash == std::string::npos ? uri : uri.substr(0, hash);
}

} // namespace

// expat's memory, counted against the budget of the parse under way: a
// block the budget refuses is not taken, and expat stops with an error.
struct ExpatIOPlugin::ParserMemory {
    static void* take(std::size_t size)
    {
        ExpatIOPlugin* plugin = parsingPlugin;
        if (plugin && !plugin->countBytes(size + kParserBlockHeader)) return nullptr;
        auto* block = static_cast<unsigned char*>(std::malloc(size + kParserBlockHeader));
        if (!block) return nullptr;
        std::memcpy(block, &size, sizeof size);
        return block + kParserBlockHeader;
    }
    static void* retake(void* taken, std::size_t size)
    {
        if (!taken) return take(size);
        unsigned char* block = static_cast<unsigned char*>(taken) - kParserBlockHeader;
        std::size_t before;
        std::memcpy(&before, block, sizeof before);
        ExpatIOPlugin* plugin = parsingPlugin;
        if (size > before && plugin && !plugin->countBytes(size - before)) return nullptr;
        auto* moved = static_cast<unsigned char*>(std::realloc(block, size + kParserBlockHeader));
        if (!moved) return nullptr;
        if (size < before && plugin) plugin->giveBackBytes(before - size);
        std::memcpy(moved, &size, sizeof size);
        return moved + kParserBlockHeader;
    }
    static void giveBack(void* taken)
    {
        if (!taken) return;
        unsigned char* block = static_cast<unsigned char*>(taken) - kParserBlockHeader;
        std::size_t size;
        std::memcpy(&size, block, sizeof size);
        if (ExpatIOPlugin* plugin = parsingPlugin) plugin->giveBackBytes(size + kParserBlockHeader);
        std::free(block);
    }
};

ExpatIOPlugin::ExpatIOPlugin(ImportNotices* notices, Qel::Core::zuLoadContext* context)
    : notices(notices ? notices : &ImportNotices::loaderNotices()), loadContext(context),
      budget(context ? &context->budget() : nullptr)
{
    installDomErrorRouting();
}

ExpatIOPlugin::~ExpatIOPlugin()
{
    if (parser) XML_ParserFree(static_cast<XML_Parser>(parser));
}

daeInt ExpatIOPlugin::setMeta(daeMetaElement* meta)
{
    topMeta = meta;
    return 0;
}

void ExpatIOPlugin::setDatabase(daeDatabase* database) { db = database; }

daeInt ExpatIOPlugin::setOption(daeString, daeString) { return DAE_ERR_NOT_IMPLEMENTED; }
daeString ExpatIOPlugin::getOption(daeString) { return ""; }
daeInt ExpatIOPlugin::writeToMemory(std::vector<char>&, daeDocument*) { return DAE_ERR_NOT_IMPLEMENTED; }

void ExpatIOPlugin::getProgress(int* bytesRead, int* line, int* total, bool) const
{
    if (bytesRead) *bytesRead = int(byteIndex);
    if (line) *line = currentLine;
    if (total) *total = int(totalBytes);
}

void ExpatIOPlugin::reportReadingProgress()
{
    if (parser) {
        auto* p = static_cast<XML_Parser>(parser);
        currentLine = int(XML_GetCurrentLineNumber(p));
        byteIndex = XML_GetCurrentByteIndex(p);
    }
    const int percent = totalBytes < 1 ? 0 : int(100 * byteIndex / totalBytes);
    if (percent > lastProgress) notices->progress(kPhaseReadingXml, percent);
    lastProgress = percent;
}

bool ExpatIOPlugin::countAgainstBudget(int part, std::uint64_t count)
{
    if (!budget || overBudget) return !overBudget;
    if (part < 0 || part >= kCountedParts) return true;
    parseCounts[part] += count;
    if (budget->take(Qel::Core::zuLoadBudget::Part(part), count)) return true;
    overBudget = true;
    if (parser) XML_StopParser(static_cast<XML_Parser>(parser), XML_FALSE);
    return false;
}

bool ExpatIOPlugin::countBytes(std::uint64_t bytes)
{
    return countAgainstBudget(Qel::Core::zuLoadBudget::kDocumentBytes, bytes);
}

void ExpatIOPlugin::giveBackBytes(std::uint64_t bytes)
{
    std::uint64_t& counted = parseCounts[Qel::Core::zuLoadBudget::kDocumentBytes];
    const std::uint64_t given = std::min(bytes, counted);
    counted -= given;
    if (budget) budget->giveBack(Qel::Core::zuLoadBudget::kDocumentBytes, given);
}

void ExpatIOPlugin::giveBackDocuments()
{
    giveBackElements(keptCounts[Qel::Core::zuLoadBudget::kDocumentElements]);
    for (int part = 0; part < kCountedParts; ++part) {
        if (budget) budget->giveBack(Qel::Core::zuLoadBudget::Part(part), keptCounts[part]);
        keptCounts[part] = 0;
    }
}

void ExpatIOPlugin::giveBackElements(std::uint64_t releasedElements)
{
    using Qel::Core::zuLoadBudget;
    std::uint64_t& elements = keptCounts[zuLoadBudget::kDocumentElements];
    std::uint64_t& bytes = keptCounts[zuLoadBudget::kDocumentBytes];
    const std::uint64_t given = std::min(releasedElements, elements);
    if (given == 0) return;
    // The bytes of the elements that went: their share of the documents' bytes.
    const std::uint64_t givenBytes =
        given == elements ? bytes : std::uint64_t(double(bytes) * (double(given) / double(elements)));
    elements -= given;
    bytes -= std::min(givenBytes, bytes);
    if (budget) {
        budget->giveBack(zuLoadBudget::kDocumentElements, given);
        budget->giveBack(zuLoadBudget::kDocumentBytes, givenBytes);
    }
}

bool ExpatIOPlugin::loadGoesOn()
{
    if (!canceled && loadContext && loadContext->canceled()) {
        canceled = true;
        if (parser) XML_StopParser(static_cast<XML_Parser>(parser), XML_FALSE);
    }
    return !canceled;
}

void ExpatIOPlugin::reset()
{
    const ParsingOnThisThread parsing(this);
    stack.clear();
    realElements = 0;
    characterData.clear();
    root = nullptr;
    document = nullptr;
    insertResult = DAE_OK;
    if (parser) XML_ParserFree(static_cast<XML_Parser>(parser));
    parser = nullptr;
    totalBytes = 0;
    currentLine = 0;
    byteIndex = 0;
    lastProgress = -1;
    tooDeep = false;
}

daeInt ExpatIOPlugin::read(const daeURI& uri, daeString buffer)
{
    if (!topMeta) return DAE_ERR_BACKEND_IO;
    const std::string name = withoutFragment(uri.str());
    reportReadingProgress();
    if (!buffer) return DAE_ERR_BACKEND_IO; // external documents: readExternal
    return readBytes(name, buffer, std::strlen(buffer));
}

daeInt ExpatIOPlugin::readExternal(const Qel::Core::zuReferenceTarget& target)
{
    if (!topMeta) return DAE_ERR_BACKEND_IO;
    reportReadingProgress();
    QByteArray bytes;
    if (!notices->fetch(loadContext, bytes, target)) return DAE_ERR_BACKEND_IO;
    return readDocument(target.location, bytes.constData(), std::size_t(bytes.size()));
}

daeInt ExpatIOPlugin::readDocument(const std::string& location, const char* data, std::size_t size)
{
    if (!topMeta) return DAE_ERR_BACKEND_IO;
    reportReadingProgress();
    // The DOM knows the document by a name it can parse; the location is
    // kept beside it for the references.
    const std::string canonical = Qel::Core::zuCanonicalLocation(location);
    const std::string uri = Qel::Core::zuLocationUri(canonical);
    const daeInt result = readBytes(uri.empty() ? canonical : uri, data, size);
    if (result == DAE_OK)
        if (auto* database = dynamic_cast<DomDatabase*>(db))
            database->setDocumentLocation(document, canonical);
    return result;
}

daeInt ExpatIOPlugin::readBytes(const std::string& name, const char* data, std::size_t size)
{
    if (!data || size == 0) {
        domError("The COLLADA document is empty.");
        return DAE_ERR_BACKEND_IO;
    }
    // The document's text is held while it is parsed.
    using Qel::Core::zuLoadBudget;
    if (budget && !budget->take(zuLoadBudget::kFileBytes, size)) {
        budget->giveBack(zuLoadBudget::kFileBytes, size);
        overBudget = true;
        return DAE_ERR_BACKEND_IO;
    }
    const struct TextHeld {
        zuLoadBudget* budget;
        std::size_t size;
        ~TextHeld()
        {
            if (budget) budget->giveBack(zuLoadBudget::kFileBytes, size);
        }
    } held{budget, size};
    documentName = name;
    daeElement* parsed = parseBytes(data, size);
    if (!parsed) return DAE_ERR_BACKEND_IO;
    if (!db) return DAE_ERR_INVALID_CALL;
    notices->progress(kPhaseBuildingDocument, 0);
    if (insertResult != DAE_OK) return insertResult;
    notices->progress(kPhaseBuildingDocument, 50);
    // The DOM resolves references when they are asked for, and no
    // integration objects exist: nothing more to do before the walk.
    notices->progress(kPhaseBuildingDocument, 100);
    return DAE_OK;
}

// What the plug-in tells expat, and what expat's failures mean.
struct ExpatIOPlugin::Parse {
    // An external entity: never read (its place stays empty), named.
    static int XMLCALL externalEntity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                      const XML_Char* systemId, const XML_Char*)
    {
        static_cast<ExpatIOPlugin*>(XML_GetUserData(parser))->skipExternalEntity(systemId);
        return XML_STATUS_OK;
    }
    // The notice of a parse that failed with expat's error `code` at `line`:
    // what happened, and what to do.
    static std::string errorText(int code, int line)
    {
        const std::string at = "XML parse error " + std::to_string(code) + " at line " + std::to_string(line);
        if (code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH)
            return at + ": the document's entities expand it far beyond its own size, as documents made to "
                        "overload "
                        "a reader do; it is not read. Remove its entity declarations (<!ENTITY ...>).";
        const XML_LChar* what = XML_ErrorString(XML_Error(code));
        return at + ": " + (what ? what : "unknown error") +
               ". The document is not well-formed XML; mend it there.";
    }
};

daeElement* ExpatIOPlugin::parseBytes(const char* data, std::size_t size)
{
    // A new document starts from an empty state: the root of an earlier
    // read stays with its document in the database.
    if (parser || root) reset();
    attemptCount = 0;
    overBudget = false;
    canceled = false;
    freeFormCutSaid = false;
    // expat's memory counts against the budget while it parses.
    const ParsingOnThisThread parsing(this);
    static const XML_Memory_Handling_Suite kCountedMemory{&ParserMemory::take, &ParserMemory::retake,
                                                          &ParserMemory::giveBack};
    // The elements of a large document come from memory made ready ahead.
    Qel::Core::zuHeapReserve reserve;
    struct Watching {
        Qel::Core::zuHeapReserve*& watched;
        ~Watching() { watched = nullptr; }
    } watching{heapReserve = &reserve};
    for (int attempt = 0; attempt < 2; ++attempt) {
        ++attemptCount;
        totalBytes = (long long)size;
        XML_Parser p = XML_ParserCreate_MM(attempt == 0 ? nullptr : "ISO-8859-1", &kCountedMemory, nullptr);
        if (!p) return nullptr;
        parser = p;
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &ExpatIOPlugin::onStart, &ExpatIOPlugin::onEnd);
        XML_SetCharacterDataHandler(p, &ExpatIOPlugin::onCharacters);
        XML_SetExternalEntityRefHandler(p, &Parse::externalEntity);
        skippedEntities.clear();
        bool ok = false;
        try {
            // In slices: expat copies what it is given into a buffer of its
            // own, which then holds a slice rather than the whole text.
            ok = true;
            std::size_t at = 0;
            do {
                const std::size_t slice = std::min(kParseSliceBytes, size - at);
                ok = XML_Parse(p, data + at, int(slice), at + slice == size) == XML_STATUS_OK;
                at += slice;
            } while (ok && at < size);
        } catch (...) {
            ok = false;
        }
        const int code = int(XML_GetErrorCode(p));
        const int line = int(XML_GetCurrentLineNumber(p));
        // The parser's memory goes back before the document's counts are kept.
        XML_ParserFree(p);
        parser = nullptr;
        if (ok && !tooDeep && !overBudget && !canceled) {
            for (int part = 0; part < kCountedParts; ++part) {
                keptCounts[part] += parseCounts[part];
                parseCounts[part] = 0;
            }
            return root.cast();
        }
        discardDocument();
        root = nullptr;
        for (int part = 0; part < kCountedParts; ++part) {
            if (budget) budget->giveBack(Qel::Core::zuLoadBudget::Part(part), parseCounts[part]);
            parseCounts[part] = 0;
        }
        // The load tells that its budget is spent, or that it was canceled.
        if (overBudget || canceled) break;
        if (attempt == 0 && !tooDeep &&
            (code == kInvalidToken || code == kUnknownEncoding || code == kIncorrectEncoding)) {
            reset();
            continue;
        }
        if (tooDeep) {
            char text[160];
            std::snprintf(text, sizeof text, "XML elements nested deeper than %d, line %d.", int(kMaxDepth),
                          line);
            domError(text);
        } else {
            domError(Parse::errorText(code, line).c_str());
        }
        break;
    }
    return nullptr;
}

void ExpatIOPlugin::skipExternalEntity(const char* systemId)
{
    const std::string name = systemId ? systemId : "";
    if (std::find(skippedEntities.begin(), skippedEntities.end(), name) != skippedEntities.end()) return;
    skippedEntities.push_back(name);
    const std::string text = "The document refers to the external entity \"" + name +
                             "\", which is not read: its place is left empty. Write its text into the "
                             "document instead.";
    domWarning(text.c_str());
}

void ExpatIOPlugin::onStart(void* self, const char* name, const char** attributes)
{
    static_cast<ExpatIOPlugin*>(self)->startElement(name, attributes);
}
void ExpatIOPlugin::onEnd(void* self, const char*) { static_cast<ExpatIOPlugin*>(self)->endElement(); }
void ExpatIOPlugin::onCharacters(void* self, const char* text, int length)
{
    static_cast<ExpatIOPlugin*>(self)->characters(text, length);
}

void ExpatIOPlugin::startElement(const char* name, const char** attributes)
{
    if (overBudget || !loadGoesOn()) return;
    reportReadingProgress();
    yieldWhenDue(lastParseYield);
    characterData.clear();
    if (stack.size() >= kMaxDepth) {
        tooDeep = true;
        XML_StopParser(static_cast<XML_Parser>(parser), XML_FALSE);
        return;
    }
    // Below an element that could not be made nothing is made either; when
    // no element is open, the document's top type makes the root.
    daeElementRef element;
    daeElement* parent = stack.empty() ? nullptr : stack.back().cast();
    const bool insideSkipped = !stack.empty() && !parent && realElements > 0;
    if (!insideSkipped) {
        if (parent) {
            daeMetaElement* parentMeta = parent->getMeta();
            element = parentMeta->create(name);
            // The DOM makes a child that the parent's type has no place for
            // only when the name is the type's own: any other child it makes
            // is one its content model names, or one of a type that takes
            // any element.
            if (element && std::strcmp(name, parentMeta->getName()) == 0 && !hasPlaceFor(parent, name)) {
                // Skipped with all it holds, as a schema-checked reader would.
                warnNoPlace(name, parent->getElementName());
                stack.push_back(nullptr);
                return;
            }
        } else if (topMeta && std::strcmp(topMeta->getName(), name) == 0) {
            element = topMeta->create();
        }
        if (!element) warnNotCreated(name);
    }
    // The element counts with what the DOM keeps of it: its size as its
    // type gives it, and the type record a free-form element has of its own.
    if (element && (!countAgainstBudget(Qel::Core::zuLoadBudget::kDocumentElements, 1) ||
                    !countBytes(std::uint64_t(element->getMeta()->getElementSize()) +
                                (isFreeForm(element) ? kFreeFormTypeBytes : 0))))
        element = nullptr;
    if (element) {
        if (heapReserve) heapReserve->note(element.cast());
        const char* misplaced = nullptr;
        if (parent) {
            if (!parent->placeElement(element)) misplaced = "Failed to place element.";
        } else if (!root) {
            root = element;
            startDocument();
        } else {
            misplaced = "Found multiple root elements.";
        }
        // Read once the element is in its document: a reference read before
        // is worked out again against the document when the element enters.
        readAttributes(element, attributes);
        if (misplaced) domWarning(misplaced);
        ++realElements;
    }
    stack.push_back(element);
}

void ExpatIOPlugin::startDocument()
{
    document = nullptr;
    insertResult = db ? db->insertDocument(documentName.c_str(), root, &document) : DAE_OK;
    if (insertResult != DAE_OK) document = nullptr;
}

void ExpatIOPlugin::discardDocument()
{
    if (document && db) db->removeDocument(document);
    document = nullptr;
    insertResult = DAE_OK;
}

void ExpatIOPlugin::warnNotCreated(const char* name)
{
    char text[kMaxNoticeLength];
    std::snprintf(text, sizeof text,
                  "Failed to create element. The element %.200s (line %d) is not known there; it is "
                  "skipped with what it holds.",
                  name, currentLine);
    domWarning(text);
}

void ExpatIOPlugin::warnFreeFormCut(const char* name, int attributes)
{
    if (freeFormCutSaid) return;
    freeFormCutSaid = true;
    char text[kMaxNoticeLength];
    std::snprintf(
        text, sizeof text,
        "The element %.200s (line %d) of free-form content holds %d attributes; it keeps the first %d, "
        "and so does every such element of the document.",
        name ? name : "", currentLine, attributes, kMaxFreeFormAttributes);
    domWarning(text);
}

void ExpatIOPlugin::warnNoPlace(const char* name, const char* parentName)
{
    char text[kMaxNoticeLength];
    std::snprintf(text, sizeof text,
                  "The element %.200s has no place inside %.200s (line %d); it is skipped.", name,
                  parentName ? parentName : "", currentLine);
    domWarning(text);
}

void ExpatIOPlugin::readAttributes(daeElement* element, const char** attributes)
{
    const bool isAny = isFreeForm(element);
    int kept = 0;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
        const char* name = attributes[i];
        const char* value = attributes[i + 1];
        // Declarations of namespace prefixes are not attributes of the schema's types.
        if (std::strncmp(name, "xmlns:", 6) == 0) continue;
        if (isAny && kept == kMaxFreeFormAttributes) {
            if (!freeFormCutSaid) {
                int all = kept;
                for (int j = i; attributes[j] && attributes[j + 1]; j += 2)
                    all += std::strncmp(attributes[j], "xmlns:", 6) != 0;
                warnFreeFormCut(element->getElementName(), all);
            }
            return;
        }
        daeMetaAttribute* attribute = isAny ? nullptr : element->getAttributeObject(name);
        const std::uint64_t length = std::strlen(value);
        if (takesUri(attribute)) {
            if (!countBytes(kReferenceCopies * length + kTextBlockBytes)) return;
            if (!element->setAttribute(name, uriText(value).c_str())) domWarning("Failed to read attribute.");
            continue;
        }
        if (isAny) {
            ++kept;
            if (!countBytes(kFreeFormAttributeBytes + std::strlen(name) + length)) return;
            if (!element->setAttribute(name, value)) domWarning("Failed to read attribute.");
            continue;
        }
        if (attribute && attribute->isArrayAttribute()) {
            if (!countBytes(length + kTextBlockBytes)) return;
            // Given (and so written back), then read as a list is read.
            if (!element->setAttribute(name, "")) domWarning("Failed to read attribute.");
            if (collada::readListThroughTheDom(element, attribute, value, loadContext) ==
                collada::NumberListRead::kCanceled) {
                loadGoesOn();
                return;
            }
            continue;
        }
        if (attribute && takesWholeText(attribute)) {
            if (!countBytes(length + kTextBlockBytes)) return;
            if (!element->setAttribute(name, value)) domWarning("Failed to read attribute.");
            continue;
        }
        if (!countBytes(length + kTextBlockBytes)) return;
        bool failed = false;
        std::string token;
        const bool whole = collada::takeListTokens(value, loadContext, [&](std::string_view run) {
            token.assign(run);
            if (!element->setAttribute(name, token.c_str())) failed = true;
        });
        if (!whole) {
            loadGoesOn();
            return;
        }
        if (failed) {
            char text[1024];
            std::snprintf(
                text, sizeof text,
                "The DOM was unable to create an attribute %s = %s \nProbably a schema violation.\n", name,
                value);
            domWarning(text);
        }
    }
}

void ExpatIOPlugin::endElement()
{
    reportReadingProgress();
    if (!stack.empty()) {
        if (daeElement* top = stack.back().cast()) {
            setValue(top, characterData);
            --realElements;
        }
        stack.pop_back();
    }
    characterData.clear();
}

void ExpatIOPlugin::characters(const char* text, int length)
{
    if (overBudget || !loadGoesOn()) return;
    reportReadingProgress();
    characterData.append(text, std::size_t(length));
}

void ExpatIOPlugin::setValue(daeElement* element, const std::string& raw)
{
    bool blank = true;
    for (char c : raw)
        if (!collada::isListBlank(c)) {
            blank = false;
            break;
        }
    if (blank) return;
    daeMetaAttribute* value = element->getCharDataObject();
    if (!value) {
        char text[512];
        std::snprintf(
            text, sizeof text,
            "The DOM was unable to set a value for element of type %s\nProbably a schema violation.\n",
            element->getTypeName());
        domWarning(text);
        return;
    }
    // A list's numbers count before the memory for them is taken.
    if (value->isArrayAttribute() &&
        !countAgainstBudget(Qel::Core::zuLoadBudget::kDocumentNumbers, countListTokens(raw)))
        return;
    switch (collada::readNumberList(element, value, raw, loadContext)) {
    case collada::NumberListRead::kRead: return;
    case collada::NumberListRead::kCanceled: loadGoesOn(); return;
    case collada::NumberListRead::kLeftToTheDom: break;
    }
    if (takesUri(value)) {
        if (!countBytes(kReferenceCopies * raw.size() + kTextBlockBytes)) return;
        value->stringToMemory(element, uriText(raw).c_str());
        return;
    }
    if (!value->isArrayAttribute() && !countBytes(raw.size() + kTextBlockBytes)) return;
    if (!value->isArrayAttribute() && takesWholeText(value)) {
        value->stringToMemory(element, simplified(raw).c_str());
        return;
    }
    if (collada::readListThroughTheDom(element, value, raw, loadContext) ==
        collada::NumberListRead::kCanceled)
        loadGoesOn();
}

daeInt ExpatIOPlugin::write(const daeURI& name, daeDocument* document, daeBool replace)
{
    if (!db) return DAE_ERR_INVALID_CALL;
    if (!document) return DAE_ERR_COLLECTION_DOES_NOT_EXIST;
    char path[kMaxWritePath];
    if (!name.getPath(path, daeInt(sizeof path))) {
        domError("can't get path in write\n");
        return DAE_ERR_BACKEND_IO;
    }
    if (replace) return DAE_OK;
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? DAE_ERR_BACKEND_FILE_EXISTS : DAE_OK;
}

daeElementRef ExpatIOPlugin::readFromFile(const daeURI&) { return nullptr; }

daeElementRef ExpatIOPlugin::readFromMemory(daeString buffer, const daeURI&)
{
    if (!buffer) return nullptr;
    return parseBytes(buffer, std::strlen(buffer));
}

} // namespace collada
