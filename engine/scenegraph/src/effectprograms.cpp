/*
 * Builds Direct3D version 1.1 shader programs as arrays of 32-bit words, two vertex programs for
 * cartoon shading and five pixel programs for gloss, shadow and blur effects. The instruction
 * lists are written by hand, with dst() and src() packing each operand into one word. assemble()
 * then wraps a list with a version word, an optional comment block and the end token, using Stream
 * to append the words in order. Array sizes are spelled out as template arguments, so a change to
 * an instruction list has to be matched in its own size and in the size of the finished program.
 */
#include "effectprograms.h"

#include <array>
#include <cstddef>

namespace Qel::Sg::zuEffectPrograms {
namespace {

// Register kinds of the token streams.
enum Reg : uint32_t { kTemp = 0, kInput = 1, kConst = 2, kTexture = 3, kRastOut = 4, kTexCoordOut = 6 };
// Operation codes.
enum Op : uint32_t {
    // In the instruction lists each code is followed by its destination and then its sources.
    // Version 1.1 instruction tokens carry no length, so the reader derives the operand count from
    // the code alone. One operand too many or too few makes the words after it be read as the
    // wrong thing.
    kMov = 1,
    kAdd = 2,
    kSub = 3,
    // Takes three sources and yields first x second + third, so the source order matters: the term
    // to be added goes last.
    kMad = 4,
    kMul = 5,
    // Gives 1 / sqrt of a single component. Normalising a vector therefore takes three steps: kDp3
    // of the vector with itself into w, kRsq on w, then kMul of xyz by w.
    kRsq = 7,
    // Multiplies x, y and z pairwise and sums them, ignoring w; the one result goes to each
    // component in the write mask. That lets a vector keep its squared length in its own w.
    kDp3 = 8,
    kDp4 = 9,
    // In version 1.1 pixel programs this takes a destination only: the number of the texture
    // register also selects the texture stage and the coordinates.
    kTex = 66,
    // Fills the low 16 bits of a comment token. The number of words to skip, not counting the
    // token itself, goes in the bits from 16 up.
    kComment = 0xFFFE,
};
// Set on the instruction word itself, it pairs the instruction with the one just before it. The
// pairs here put a colour write (xyz) first and an alpha write (w) second, so the two do not touch
// the same components.
constexpr uint32_t kCoIssue = 0x40000000u;
// Write masks and swizzles.
constexpr uint32_t kX = 1, kY = 2, kZ = 4, kW = 8, kXYZ = 7, kAll = 15;
// A swizzle holds two bits per component, lowest bits for x. 0xE4 is 11 10 01 00 in binary, which
// reads x, y, z, w in place; 0xFF is 3 four times, which copies w to all four.
constexpr uint32_t kNoSwizzle = 0xE4, kSwizzleW = 0xFF;
// Source modifiers.
constexpr uint32_t kNoModifier = 0, kNegate = 1, kComplement = 6;

// Packs a destination operand: bit 31 marks a parameter word, the register kind starts at bit 28,
// the write mask at bit 16 and the register number at bit 0. For example dst(kTexCoordOut, 1, kX)
// gives 0xE0010001. The fields are combined without range checks, so a value too big for its field
// would spill into the next one.
constexpr uint32_t dst(Reg r, uint32_t index, uint32_t mask = kAll)
{
    return 0x80000000u | (uint32_t(r) << 28) | (mask << 16) | index;
}
// Packs a source operand like dst(), but with the swizzle at bit 16 and the modifier at bit 24.
// kNegate reads -x and kComplement reads 1 - x. For example src(kTemp, 1, kNoSwizzle, kNegate)
// gives 0x81E40001.
constexpr uint32_t src(Reg r, uint32_t index, uint32_t swizzle = kNoSwizzle, uint32_t modifier = kNoModifier)
{
    return 0x80000000u | (uint32_t(r) << 28) | (modifier << 24) | (swizzle << 16) | index;
}

// Writes a stream of exactly N words: the version, a comment block that
// carries `label` (and fills the words the instructions leave), the
// instructions, the end token.
template <size_t N> struct Stream {
    // The initialiser is needed so that a Stream can be declared without arguments inside a
    // constexpr function.
    std::array<uint32_t, N> words{};
    // Index of the next free word; it equals N once the end token has been written.
    size_t at = 0;
    // Has no bounds check of its own. The size arithmetic in assemble() is what keeps the index
    // below N.
    constexpr void put(uint32_t w) { words[at++] = w; }
    // Writes payload + 1 words: the comment token, then the text packed four characters to a word.
    // Text longer than 4 x payload bytes is cut, shorter text is padded with zero bytes, and no
    // terminator is added when the text fills the block.
    constexpr void comment(const char* text, size_t payload)
    {
        // The count must stay below 0x8000, because bit 31 is clear in an instruction or comment
        // token and set in a parameter word.
        put(kComment | uint32_t(payload << 16));
        for (size_t i = 0; i < payload; ++i) {
            uint32_t w = 0;
            for (size_t b = 0; b < 4; ++b) {
                size_t c = 4 * i + b;
                // The length is measured again for each byte, which keeps the function simple; the
                // comparison below then stops reads beyond the terminator.
                size_t len = 0;
                while (text[len]) ++len;
                // The first character lands in the lowest byte, so the text reads in order in
                // little-endian memory: "toon" becomes 0x6E6F6F74. The cast to uint8_t stops a
                // negative char from being sign-extended over the other bytes.
                if (c < len) w |= uint32_t(uint8_t(text[c])) << (8 * b);
            }
            put(w);
        }
    }
};

// N is the full program size and must be given by the caller, while B is deduced from the
// instruction list. The words add up to exactly N: with a comment, 1 version + 1 comment token +
// (N - B - 3) text + B instructions + 1 end token.
template <size_t N, size_t B>
constexpr std::array<uint32_t, N> assemble(uint32_t version, const char* label,
                                           const std::array<uint32_t, B>& body)
{
    // Two words are the least a program needs around its instructions. A third extra word is
    // already a comment token with an empty payload.
    static_assert(N == B + 2 || N >= B + 3, "the stream does not fit its instructions");
    Stream<N> s;
    s.put(version);
    // When N is exactly B + 2 there is no room for a comment token, so the label is not read. The
    // test also keeps the unsigned N - B - 3 from wrapping around.
    if (N > B + 2) s.comment(label, N - B - 3);
    for (uint32_t w : body) s.put(w);
    s.put(kEndToken);
    return s.words;
}

template <size_t N> constexpr void copyInto(uint32_t (&out)[N], const std::array<uint32_t, N>& in)
{
    for (size_t i = 0; i < N; ++i) out[i] = in[i];
}

// ---- cartoon vertex programs --------------------------------------------------------------

// Clip position (c0-c3), unit eye-space normal r0 (c4-c6), eye-space
// position r1 (c16-c19) turned into the unit direction to the eye.
#define TOON_COMMON                                                                                          \
    kDp4, dst(kRastOut, 0, kX), src(kInput, 0), src(kConst, 0), kDp4, dst(kRastOut, 0, kY), src(kInput, 0),  \
        src(kConst, 1), kDp4, dst(kRastOut, 0, kZ), src(kInput, 0), src(kConst, 2), kDp4,                    \
        dst(kRastOut, 0, kW), src(kInput, 0), src(kConst, 3), kDp3, dst(kTemp, 0, kX), src(kInput, 3),       \
        src(kConst, 4), kDp3, dst(kTemp, 0, kY), src(kInput, 3), src(kConst, 5), kDp3, dst(kTemp, 0, kZ),    \
        src(kInput, 3), src(kConst, 6), kDp3, dst(kTemp, 0, kW), src(kTemp, 0), src(kTemp, 0), kRsq,         \
        dst(kTemp, 0, kW), src(kTemp, 0, kSwizzleW), kMul, dst(kTemp, 0, kXYZ), src(kTemp, 0),               \
        src(kTemp, 0, kSwizzleW), kDp4, dst(kTemp, 1, kX), src(kInput, 0), src(kConst, 16), kDp4,            \
        dst(kTemp, 1, kY), src(kInput, 0), src(kConst, 17), kDp4, dst(kTemp, 1, kZ), src(kInput, 0),         \
        src(kConst, 18)
// Expects the eye-space position in r1 and the unit normal in r0. The eye sits at the origin, so
// the direction to it is the negated position: (0, 0, 4) has squared length 16, kRsq gives 0.25,
// and the result is (0, 0, -1). Its dot product with the normal goes to the x of texture
// coordinate 1. r1 is overwritten, so a step that needs the position must come earlier.
#define TOON_EYE_DIRECTION                                                                                   \
    kDp3, dst(kTemp, 1, kW), src(kTemp, 1), src(kTemp, 1), kRsq, dst(kTemp, 1, kW),                          \
        src(kTemp, 1, kSwizzleW), kMul, dst(kTemp, 1, kXYZ), src(kTemp, 1, kNoSwizzle, kNegate),             \
        src(kTemp, 1, kSwizzleW), kDp3, dst(kTexCoordOut, 1, kX), src(kTemp, 0), src(kTemp, 1)

// The size must equal the number of words listed: 51 from the common part, 15 from the eye
// direction and 4 for the last dot product. Too small a size fails to compile, but too large a one
// compiles and leaves zero words at the end of the instructions. The final kDp3 uses c13 as a
// direction without normalising it, so its length scales the result.
constexpr std::array<uint32_t, 70> kToonDirectionalBody{
    TOON_COMMON, TOON_EYE_DIRECTION, kDp3, dst(kTexCoordOut, 0, kX), src(kTemp, 0), src(kConst, 13)};
// The light vector c13 - position is taken before the position becomes
// the eye direction.
constexpr std::array<uint32_t, 85> kToonPointLightBody{TOON_COMMON,
                                                       kSub,
                                                       dst(kTemp, 2, kXYZ),
                                                       src(kConst, 13),
                                                       src(kTemp, 1),
                                                       kDp3,
                                                       dst(kTemp, 2, kW),
                                                       src(kTemp, 2),
                                                       src(kTemp, 2),
                                                       kRsq,
                                                       dst(kTemp, 2, kW),
                                                       src(kTemp, 2, kSwizzleW),
                                                       kMul,
                                                       dst(kTemp, 2, kXYZ),
                                                       src(kTemp, 2),
                                                       src(kTemp, 2, kSwizzleW),
                                                       TOON_EYE_DIRECTION,
                                                       kDp3,
                                                       dst(kTexCoordOut, 0, kX),
                                                       src(kTemp, 0),
                                                       src(kTemp, 2)};
#undef TOON_COMMON
#undef TOON_EYE_DIRECTION

// ---- pixel programs ----------------------------------------------------------------------

// colour = t0 x t1 + v0, alpha = v0 alpha (t0 environment, t1 gloss).
constexpr std::array<uint32_t, 12> kGlossBody{kTex,
                                              dst(kTexture, 0),
                                              kTex,
                                              dst(kTexture, 1),
                                              kMad,
                                              dst(kTemp, 0, kXYZ),
                                              src(kTexture, 0),
                                              src(kTexture, 1),
                                              src(kInput, 0),
                                              kMov | kCoIssue,
                                              dst(kTemp, 0, kW),
                                              src(kInput, 0)};
// colour = v0 x t0 + t1 x t2, alpha = v0 alpha x t0 alpha.
constexpr std::array<uint32_t, 19> kGlossDiffuseBody{kTex,
                                                     dst(kTexture, 0),
                                                     kTex,
                                                     dst(kTexture, 1),
                                                     kTex,
                                                     dst(kTexture, 2),
                                                     kMul,
                                                     dst(kTemp, 1),
                                                     src(kTexture, 1),
                                                     src(kTexture, 2),
                                                     kMad,
                                                     dst(kTemp, 0, kXYZ),
                                                     src(kInput, 0),
                                                     src(kTexture, 0),
                                                     src(kTemp, 1),
                                                     kMul | kCoIssue,
                                                     dst(kTemp, 0, kW),
                                                     src(kInput, 0),
                                                     src(kTexture, 0)};
// s = (1 - t1) x c0; colour = v0 x t0 x (1 - s) + t1 x t2 x t3,
// alpha = v0 alpha x t0 alpha.
constexpr std::array<uint32_t, 33> kGlossDiffuseShadowBody{kTex,
                                                           dst(kTexture, 0),
                                                           kTex,
                                                           dst(kTexture, 1),
                                                           kTex,
                                                           dst(kTexture, 2),
                                                           kTex,
                                                           dst(kTexture, 3),
                                                           kMul,
                                                           dst(kTemp, 1),
                                                           src(kTexture, 1, kNoSwizzle, kComplement),
                                                           src(kConst, 0),
                                                           kMul,
                                                           dst(kTemp, 0, kXYZ),
                                                           src(kInput, 0),
                                                           src(kTexture, 0),
                                                           kMul | kCoIssue,
                                                           dst(kTemp, 0, kW),
                                                           src(kInput, 0),
                                                           src(kTexture, 0),
                                                           kMul,
                                                           dst(kTemp, 0, kXYZ),
                                                           src(kTemp, 0),
                                                           src(kTemp, 1, kNoSwizzle, kComplement),
                                                           kMul,
                                                           dst(kTemp, 1, kXYZ),
                                                           src(kTexture, 1),
                                                           src(kTexture, 2),
                                                           kMad,
                                                           dst(kTemp, 0, kXYZ),
                                                           src(kTemp, 1),
                                                           src(kTexture, 3),
                                                           src(kTemp, 0)};
// s = (1 - t1) x c0; colour = v0 x (1 - s) + t1 x t2 x t0, alpha = v0 alpha.
constexpr std::array<uint32_t, 26> kGlossShadowBody{kTex,
                                                    dst(kTexture, 0),
                                                    kTex,
                                                    dst(kTexture, 1),
                                                    kTex,
                                                    dst(kTexture, 2),
                                                    kMul,
                                                    dst(kTemp, 1),
                                                    src(kTexture, 1, kNoSwizzle, kComplement),
                                                    src(kConst, 0),
                                                    kMul,
                                                    dst(kTemp, 0, kXYZ),
                                                    src(kTexture, 1),
                                                    src(kTexture, 2),
                                                    kMul,
                                                    dst(kTemp, 0, kXYZ),
                                                    src(kTemp, 0),
                                                    src(kTexture, 0),
                                                    kMad,
                                                    dst(kTemp, 0, kXYZ),
                                                    src(kInput, 0),
                                                    src(kTemp, 1, kNoSwizzle, kComplement),
                                                    src(kTemp, 0),
                                                    kMov | kCoIssue,
                                                    dst(kTemp, 0, kW),
                                                    src(kInput, 0)};
// t0 x c0 + t1 x c0 + t2 x c0 + t3 x c0, each step after its line comment.
constexpr uint32_t lineComment(uint32_t) { return 0x454E494Cu; } // "LINE", then the line number
// Holds 24 words of line comments and 27 of instructions. Each line comment is a token announcing
// two words, the tag and the number; lineComment() ignores its argument, so the number that
// reaches the program is the literal after the call. The sum builds up in r0, alpha included: with
// c0 at 0.25 and four samples of 0.8 it goes 0.2, 0.4, 0.6, 0.8, a plain average.
constexpr std::array<uint32_t, 51> kBlurBody{kComment | (2u << 16),
                                             lineComment(3),
                                             3,
                                             kTex,
                                             dst(kTexture, 0),
                                             kComment | (2u << 16),
                                             lineComment(4),
                                             4,
                                             kTex,
                                             dst(kTexture, 1),
                                             kComment | (2u << 16),
                                             lineComment(5),
                                             5,
                                             kTex,
                                             dst(kTexture, 2),
                                             kComment | (2u << 16),
                                             lineComment(6),
                                             6,
                                             kTex,
                                             dst(kTexture, 3),
                                             kComment | (2u << 16),
                                             lineComment(7),
                                             7,
                                             kMul,
                                             dst(kTemp, 0),
                                             src(kTexture, 0),
                                             src(kConst, 0),
                                             kComment | (2u << 16),
                                             lineComment(8),
                                             8,
                                             kMad,
                                             dst(kTemp, 0),
                                             src(kTexture, 1),
                                             src(kConst, 0),
                                             src(kTemp, 0),
                                             kComment | (2u << 16),
                                             lineComment(9),
                                             9,
                                             kMad,
                                             dst(kTemp, 0),
                                             src(kTexture, 2),
                                             src(kConst, 0),
                                             src(kTemp, 0),
                                             kComment | (2u << 16),
                                             lineComment(10),
                                             10,
                                             kMad,
                                             dst(kTemp, 0),
                                             src(kTexture, 3),
                                             src(kConst, 0),
                                             src(kTemp, 0)};

} // namespace

// 76 - 70 - 3 leaves three words, or 12 bytes, for the label, so the block carries "toon directi".
// Changing the label leaves the program size as it is.
const std::array<uint32_t, 76> kToonDirectional =
    assemble<76>(kVertexVersion11, "toon directional", kToonDirectionalBody);
// The instruction list is 15 words longer than the directional one, for the subtraction and
// normalising of the light vector, and the total grows by the same 15. The label again has 12
// bytes: ten characters and two zero bytes.
const std::array<uint32_t, 91> kToonPointLight =
    assemble<91>(kVertexVersion11, "toon point", kToonPointLightBody);
const std::array<int, 12> kToonDirectionalTracked{0, 0, 0, 2, 16, 0, 2, 4, 3, 16, 12, 1};
const std::array<int, 12> kToonPointLightTracked{0, 0, 0, 2, 16, 0, 2, 4, 3, 17, 12, 1};
// 19 instruction words plus version and end token make 21, so there is no comment block. The t1 x
// t2 product is put in r1 first because the kMad that follows can multiply only one pair, v0 x t0,
// and add a finished value.
const std::array<uint32_t, 21> kGlossDiffusePixel = assemble<21>(kPixelVersion11, "", kGlossDiffuseBody);
// The 12 instruction words plus two give 14. The kMad writes only colour, so the paired kMov is
// what sets the alpha of r0, the register a version 1.1 pixel program returns.
const std::array<uint32_t, 14> kGlossPixel = assemble<14>(kPixelVersion11, "", kGlossBody);
// r1 serves twice: it holds s until the diffuse colour has been multiplied by 1 - s, and only then
// takes t1 x t2. Swapping those steps would lose the shadow term. With t1 at 0.25 and c0 at 0.5, s
// is 0.375 and the diffuse part keeps 0.625 of its strength. Alpha is written before the shadow
// step, which touches colour only.
const std::array<uint32_t, 35> kGlossDiffuseShadowPixel =
    assemble<35>(kPixelVersion11, "", kGlossDiffuseShadowBody);
// Here the gloss product t1 x t2 x t0 is built up in r0 first, so r1 can keep s until the last
// kMad scales v0 by 1 - s and adds r0. Where t1 is 1, s is 0 and v0 passes through at full
// strength whatever c0 holds.
const std::array<uint32_t, 28> kGlossShadowPixel = assemble<28>(kPixelVersion11, "", kGlossShadowBody);
// 87 - 51 - 3 gives a block of 33 words. The 23 characters of the label take up the first six, the
// last of them padded with one zero byte, and the other 27 are zero.
const std::array<uint32_t, 87> kBlurPixel =
    assemble<87>(kPixelVersion11, "FILE shaderBlurNV20.psh", kBlurBody);

} // namespace Qel::Sg::zuEffectPrograms
