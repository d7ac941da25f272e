// A stand-in image editor: `test_editor FILE ACTION`. "invert" inverts the
// colours of the PNG file in place; "fail" exits with 3; "hang" sleeps for
// a minute. When ZUOPT_TEST_EDITOR_LOG names a file, the FILE argument is
// appended to it.
#include <zucore/zuImage.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    if (const char* log = std::getenv("ZUOPT_TEST_EDITOR_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", argv[1]);
            std::fclose(f);
        }
    }
    if (std::strcmp(argv[2], "hang") == 0) {
        sleep(60);
        return 0;
    }
    if (std::strcmp(argv[2], "invert") != 0) return 3;
    Qel::Core::zuSmartPointer<Qel::Gfx::zuImage> image =
        Qel::Core::zuAdopt(Qel::Gfx::zuImage::_instantiate());
    if (!image->load(argv[1]) || !image->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) return 4;
    uint8_t* p = image->getPixels();
    for (size_t i = 0; i < image->getByteSize(); i += 4)
        for (int c = 0; c < 3; ++c) p[i + size_t(c)] = uint8_t(255 - p[i + size_t(c)]);
    return image->saveAsPNG(argv[1]) ? 0 : 5;
}
