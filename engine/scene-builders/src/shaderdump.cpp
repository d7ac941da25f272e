/*
 * Writes and reads the texture list of a dump: a header with the count, one numbered line per
 * texture and a closing tag. Reading also adds the textures to the root's texture pool and returns
 * their identifiers in file order, so other parts of a dump can refer to a texture by its number.
 */
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpShaderDump.h>

#include <zucore/zuReport.h>

#include <cctype>
#include <string>

namespace Qel::Exp {

namespace {

// The shortest texture line: `<texture Id=0 filename="">` and a line end.
constexpr long kShortestTextureLine = 26;

// A dump name stays inside the dump's folder: relative, without "..".
bool staysInFolder(const std::string& name)
{
    // A colon is refused because it can introduce a drive.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string step =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Whole steps are compared, so "a..b/c.png" passes while "a/../c.png" is refused. Both
        // slash kinds separate steps.
        if (step == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// Skips white space, then reads `text` exactly; false at the first
// difference.
bool readText(Qel::Core::zuFile* file, const char* text)
{
    int c;
    do c = file->readChar();
    while (c >= 0 && std::isspace(c));
    for (const char* p = text; *p; ++p) {
        // The loop that skips white space has already read the first character. At the end of the
        // file the negative value matches nothing, which gives false.
        if (p != text) c = file->readChar();
        if (c != static_cast<unsigned char>(*p)) return false;
    }
    return true;
}

} // namespace

void zuImpWriteDumpTextures(Qel::Core::zuFile* file, const std::vector<const zuImpStringId*>& ids)
{
    if (!file) return;
    file->printf("<textures number=%d>\n", int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        // A null identifier is written with an empty name, so the numbering keeps its place.
        std::string name = ids[i] ? ids[i]->getString() : "";
        for (char& c : name)
            if (c == '"') c = '_';
        file->printf("<texture Id=%d filename=\"%s\">\n", int(i), name.c_str());
    }
    file->printf("</textures>\n");
}

// On success ids[i] belongs to the texture with Id i. A negative maxCount sets no limit.
bool zuImpReadDumpTextures(zuImpSceneGraphBuilder* root, Qel::Core::zuFile* file, const char* folder,
                           int maxCount, std::vector<zuSmartPointer<zuImpStringId>>& ids,
                           bool reportFailedLoads)
{
    ids.clear();
    if (!root || !file) return false;
    const long start = file->tell();
    // Failure empties the list and returns to the starting position, so the caller can read the
    // same text another way. Textures already added to the pool are not taken back.
    auto fail = [&] {
        ids.clear();
        file->seek(start);
        return false;
    };
    int count = 0;
    if (file->scanf("<textures number=%d>\n", &count) != 1 || count < 0) return fail();
    if (maxCount >= 0 && count > maxCount) return fail();
    // Never more lines than the rest of the file can hold.
    if (count > (file->getLength() - file->tell()) / kShortestTextureLine + 1) return fail();
    const std::string prefix = folder ? folder : "";
    for (int i = 0; i < count; ++i) {
        int id = -1;
        Qel::Core::zuStringObj name;
        // The Ids must run 0, 1, 2 and so on without gaps.
        if (file->scanf("<texture Id=%d filename=%s>\n", &id, &name) != 2 || id != i) return fail();
        // Nothing is put between folder and name, so the folder has to end with its separator:
        // "dump/" and "a.png" give "dump/a.png".
        const std::string full = prefix + name.str();
        zuSmartPointer<zuImpStringId> key = zuImpMakeStringId(full.c_str());
        if (!staysInFolder(name.str())) {
            zuReportWarning("The texture %s of the dump is not inside its folder and is not loaded",
                            name.c_str());
        } else {
            zuImpTexture record(full.c_str());
            if (!root->getTextureMapPool()->addTextureMap(record, key) && reportFailedLoads)
                Qel::Core::zuOutput::toStandardOut("texture load failed: %s\n", full.c_str());
        }
        // The key is kept even when the texture was refused or failed to load; otherwise later Ids
        // would shift.
        ids.push_back(key);
    }
    if (!readText(file, "</textures>")) return fail();
    // Consumes the white space after the closing tag, so reading continues at the next item.
    file->scanf("\n");
    return true;
}

} // namespace Qel::Exp
