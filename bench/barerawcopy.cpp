// The bare baseline of a page copy as a whole command: libtiff alone, no Qt. Copies the
// listed pages (1-based, "3,1,2"; all when none are given) of SRC into a new file DST,
// their main tags and compressed strips as they are, then flushes DST to the disk.
//   barerawcopy SRC DST [PAGES]
#include "bench/baretiff.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    TIFFSetWarningHandler(nullptr);
    TIFF* in = TIFFOpen(argv[1], "r");
    TIFF* out = TIFFOpen(argv[2], "w");
    if (!in || !out) return 1;
    std::vector<toff_t> offsets;
    do
        offsets.push_back(TIFFCurrentDirOffset(in));
    while (TIFFReadDirectory(in));
    std::vector<int> order;
    if (argc > 3) {
        for (char* p = argv[3]; *p;) {
            order.push_back(std::atoi(p) - 1);
            p += std::strcspn(p, ",");
            if (*p) ++p;
        }
    } else {
        for (size_t i = 0; i < offsets.size(); ++i)
            order.push_back(int(i));
    }
    std::vector<char> buf;
    for (int page : order) {
        if (page < 0 || size_t(page) >= offsets.size() || !TIFFSetSubDirectory(in, offsets[size_t(page)]))
            return 1;
        bench::RawStripDirectory(in, out, buf);
    }
    TIFFClose(out);
    TIFFClose(in);
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) return 1;
    ::close(fd);
    return 0;
}
