// filomat-magick: what the image component asks of GraphicsMagick, done in a
// child process of its own, so that the program loads GraphicsMagick only when
// such a file is met, and a drawing that takes too long or too much memory is
// stopped by its limits (see childprocess.h) without harm to the program.
//   filomat-magick draw FORMAT IN OUT.ppm DPI MAXPIXELS
//       draws a vector file (WMF) at DPI on white, as a binary PPM
//   filomat-magick encode FORMAT IN.pnm OUT DPIX DPIY
//       writes a page given as PBM, PGM or PPM in FORMAT (GIF, EPS)
// Exits 0, or 1 with GraphicsMagick's message on standard error.
#include <Magick++.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace MagickLib;

void Limit(ResourceType type, magick_int64_t limit) {
    SetMagickResourceLimit(type, limit);
}

int Draw(const std::string& format, const std::string& in, const std::string& out, unsigned dpi,
         magick_int64_t maxPixels) {
    Limit(PixelsResource, maxPixels);
    Limit(WidthResource, 20000);
    Limit(HeightResource, 20000);
    Limit(MemoryResource, magick_int64_t(256) << 20);
    Limit(MapResource, magick_int64_t(256) << 20);
    Limit(DiskResource, magick_int64_t(256) << 20);
    Magick::Image im;
    try {
        im.density(Magick::Geometry(dpi, dpi));
        im.read(format + ":" + in);
    } catch (const Magick::Warning&) {
        // a warning still leaves a picture
    }
    const size_t w = im.columns(), h = im.rows();
    if (w == 0 || h == 0) {
        std::fputs("nothing drawn\n", stderr);
        return 1;
    }
    std::vector<unsigned char> rgba(w * 4);
    std::vector<unsigned char> rgb(w * 3);
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::perror(out.c_str());
        return 1;
    }
    std::fprintf(f, "P6\n%zu %zu\n255\n", w, h);
    const bool matte = im.matte();
    for (size_t y = 0; y < h; ++y) {
        try {
            im.write(0, long(y), unsigned(w), 1, "RGBA", Magick::CharPixel, rgba.data());
        } catch (const Magick::Warning&) {
        }
        // over white
        for (size_t x = 0; x < w; ++x) {
            const int a = matte ? rgba[4 * x + 3] : 255;
            for (int c = 0; c < 3; ++c)
                rgb[3 * x + c] = (unsigned char)((rgba[4 * x + c] * a + 255 * (255 - a) + 127) / 255);
        }
        if (std::fwrite(rgb.data(), 1, rgb.size(), f) != rgb.size()) {
            std::fclose(f);
            std::fputs("cannot write the drawing\n", stderr);
            return 1;
        }
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

int Encode(const std::string& format, const std::string& in, const std::string& out,
           unsigned dpiX, unsigned dpiY) {
    Magick::Image im;
    im.read(in);
    if (dpiX > 0 && dpiY > 0) {
        im.resolutionUnits(Magick::PixelsPerInchResolution);
        im.density(Magick::Geometry(dpiX, dpiY));
    }
    if (im.magick() == "PBM")
        im.type(Magick::BilevelType);
    else if (format == "GIF") {
        im.quantizeDither(false);
        im.quantizeColors(256);
        im.quantize();
    }
    im.magick(format);
    im.write(format + ":" + out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Magick::InitializeMagick(argv[0]);
    try {
        if (argc == 7 && std::strcmp(argv[1], "draw") == 0)
            return Draw(argv[2], argv[3], argv[4], unsigned(std::atoi(argv[5])),
                        magick_int64_t(std::atoll(argv[6])));
        if (argc == 7 && std::strcmp(argv[1], "encode") == 0)
            return Encode(argv[2], argv[3], argv[4], unsigned(std::atoi(argv[5])),
                          unsigned(std::atoi(argv[6])));
        std::fputs("usage: filomat-magick draw FORMAT IN OUT.ppm DPI MAXPIXELS\n"
                   "       filomat-magick encode FORMAT IN.pnm OUT DPIX DPIY\n",
                   stderr);
    } catch (const Magick::Warning& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
