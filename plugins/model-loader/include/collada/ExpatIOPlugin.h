#pragma once
// The COLLADA DOM's input plug-in of the loader: documents are parsed with
// expat and their elements made and placed through the DOM's meta
// elements. A document that fails with an encoding error is parsed a second
// time as ISO-8859-1. Reading progress goes to the import notices (phase 0,
// then phase 1 while the document enters the database); the handlers yield
// the processor at least every 0.1 s. Writing is not supported: `write`
// only tells whether its target exists.
//
// Warnings and errors go to the DOM's error handler (see DomErrorRouting.h).
//
// The plug-in reads for one load (zuLoadContext, given when it is made).
// What a parse takes counts against the load's budget where it is taken:
// expat's own memory through the parser's memory functions, the document's
// text while it is parsed, and the DOM's storage at the one place it is
// made, each element, attribute and text the plug-in hands to the DOM, by
// the bytes the DOM keeps for it (the element's size as its type gives it,
// the texts and references it copies, the type and attribute records of
// free-form content); list numbers count by their number. Once the budget
// refuses, or the load is canceled, the parse stops at once, its document
// goes and the read fails without a notice of its own (the load says why).
// A parse that fails gives its counts back, and so does giveBackDocuments
// for the documents read. The documents it reads for references are
// fetched through the load. Without a context nothing is counted.
//
// Free-form content (the children of an "extra" technique, which the schema
// leaves open) keeps at most kMaxFreeFormAttributes attributes per element:
// the DOM looks each new attribute of such an element up among those it
// holds, in time in the square of their number, and nothing reads them
// (one warning per document names the first element cut).
#include <QString>
#include <cstdint>
#include <dae/daeIOPluginCommon.h>
#include <string>
#include <vector>
#include <zucore/zuReference.h>

namespace Qel::Core {
class zuHeapReserve;
class zuLoadBudget;
class zuLoadContext;
} // namespace Qel::Core

namespace collada {

class ImportNotices;

class ExpatIOPlugin : public daeIOPluginCommon {
public:
    // Expat error codes after which the document is parsed again as Latin-1.
    static constexpr int kInvalidToken = 4;
    static constexpr int kUnknownEncoding = 18;
    static constexpr int kIncorrectEncoding = 19;
    static constexpr std::size_t kMaxWritePath = 512;
    // Open elements deeper than this end the parse (a hostile document).
    static constexpr std::size_t kMaxDepth = 256;
    // Room for a notice that names elements.
    static constexpr std::size_t kMaxNoticeLength = 512;
    // The text is handed to expat in slices of this size.
    static constexpr std::size_t kParseSliceBytes = std::size_t(1) << 20;
    // Attributes a free-form element keeps.
    static constexpr int kMaxFreeFormAttributes = 64;
    // What the DOM keeps beside an element's own size and the texts it
    // copies (measured on the DOM of the 1.4.1 schema): the type record of a
    // free-form element (each has one of its own), the record of one of its
    // attributes, the copies of a reference (its text, and its parts), and
    // what the heap adds to each block of text.
    static constexpr std::uint64_t kFreeFormTypeBytes = 1280;
    static constexpr std::uint64_t kFreeFormAttributeBytes = 256;
    static constexpr std::uint64_t kReferenceCopies = 4;
    static constexpr std::uint64_t kTextBlockBytes = 32;

    ExpatIOPlugin(ImportNotices* notices, Qel::Core::zuLoadContext* context);
    ~ExpatIOPlugin() override;
    ExpatIOPlugin(const ExpatIOPlugin&) = delete;
    ExpatIOPlugin& operator=(const ExpatIOPlugin&) = delete;

    daeInt setMeta(daeMetaElement* topMeta) override;
    void setDatabase(daeDatabase* database) override;
    // With a buffer: the bytes up to its zero byte, parsed in place. Without
    // one: refused (external documents come through readExternal).
    daeInt read(const daeURI& uri, daeString buffer) override;
    daeInt write(const daeURI& name, daeDocument* document, daeBool replace) override;
    daeInt writeToMemory(std::vector<char>& output, daeDocument* document) override;
    daeInt setOption(daeString option, daeString value) override;
    daeString getOption(daeString option) override;

    // Parses the bytes as the document read from `location` (a path or
    // URL): the database keeps the location for the document's references
    // (DomDatabase::documentLocation).
    daeInt readDocument(const std::string& location, const char* data, std::size_t size);
    // Fetches the document at `target` (resolved and checked by the caller)
    // through the notices and reads it as readDocument does.
    daeInt readExternal(const Qel::Core::zuReferenceTarget& target);
    void getProgress(int* bytesRead, int* line, int* totalBytes, bool reset) const;
    // Parse attempts made by the last read (1 or 2).
    int attempts() const { return attemptCount; }
    // Whether the last read stopped because the load's budget refused it,
    // or because the load was canceled.
    bool refusedByBudget() const { return overBudget; }
    bool canceledByLoad() const { return canceled; }
    // Gives what the documents read took back to the budget they were
    // counted against, when it is still the one in use (their elements are
    // let go), and `releasedElements` of them ahead (released before).
    void giveBackDocuments();
    void giveBackElements(std::uint64_t releasedElements);

protected:
    daeElementRef readFromFile(const daeURI& uri) override;
    daeElementRef readFromMemory(daeString buffer, const daeURI& baseUri) override;

private:
    // The handlers expat calls beyond the element and text handlers, and
    // the notices of its failures.
    struct Parse;
    daeInt readBytes(const std::string& name, const char* data, std::size_t size);
    // Parses the bytes (at most two attempts); the root or null.
    daeElement* parseBytes(const char* data, std::size_t size);
    void reset();
    // The document enters the database with its root alone, when the root
    // is made, so that every element after it enters as it is placed (the
    // DOM's insertion of a whole tree lists the children of every element
    // again, in time in the square of their number).
    void startDocument();
    // Takes the document of a failed parse out of the database again.
    void discardDocument();
    void reportReadingProgress();
    void startElement(const char* name, const char** attributes);
    void endElement();
    void characters(const char* text, int length);
    void readAttributes(daeElement* element, const char** attributes);
    // The warning for an element the schema has no place for in its parent.
    void warnNoPlace(const char* name, const char* parentName);
    void warnNotCreated(const char* name);
    void warnFreeFormCut(const char* name, int attributes);
    void setValue(daeElement* element, const std::string& text);
    // Whether the parse goes on: false once the load is canceled (the
    // parser is stopped then).
    bool loadGoesOn();

    static void onStart(void* self, const char* name, const char** attributes);
    static void onEnd(void* self, const char* name);
    static void onCharacters(void* self, const char* text, int length);
    // An external entity is never read: its place stays empty, and a
    // warning names it (once per parse attempt and entity).
    void skipExternalEntity(const char* systemId);

    daeMetaElement* topMeta = nullptr;
    daeDatabase* db = nullptr;
    ImportNotices* notices;
    Qel::Core::zuLoadContext* loadContext; // of the load the plug-in reads for, when there is one
    daeElementRef root;
    std::string documentName;
    daeDocument* document = nullptr; // of the parse under way
    daeInt insertResult = 0;
    std::string characterData;
    void* parser = nullptr;                   // XML_Parser of the current attempt
    std::vector<std::string> skippedEntities; // external entities named in a warning
    // Open elements; null stands for an element that could not be made.
    std::vector<daeElementRef> stack;
    std::size_t realElements = 0; // non-null entries of the stack
    long long totalBytes = 0;
    int currentLine = 0;
    long long byteIndex = 0;
    int lastProgress = -1;
    int attemptCount = 0;
    bool tooDeep = false;
    bool overBudget = false;
    bool canceled = false;
    bool freeFormCutSaid = false; // in the document under way
    // The budget the documents are counted against, what the parse under way
    // took from it (elements, numbers, bytes) and what the documents read
    // kept.
    Qel::Core::zuLoadBudget* budget = nullptr;
    static constexpr int kCountedParts = 3;
    std::uint64_t parseCounts[kCountedParts] = {};
    std::uint64_t keptCounts[kCountedParts] = {};
    // Counts against the budget; false (the parse stopped) once it refuses.
    bool countAgainstBudget(int part, std::uint64_t count);
    bool countBytes(std::uint64_t bytes);
    void giveBackBytes(std::uint64_t bytes);
    // expat's memory functions, counting against the budget of the parse
    // under way on their thread.
    struct ParserMemory;
    friend struct ParserMemory;
    // The reserve of the parse under way, noted each element made.
    Qel::Core::zuHeapReserve* heapReserve = nullptr;
};

} // namespace collada
