// bench_app_library_load LIBRARY: prints how long loading LIBRARY with everything it needs
// takes in this otherwise empty process (the dynamic loader's work and every static
// initialiser), in milliseconds on one line.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_app_library_load LIBRARY\n");
        return 2;
    }
    const auto before = std::chrono::steady_clock::now();
    void *library = dlopen(argv[1], RTLD_LAZY | RTLD_GLOBAL);
    const auto after = std::chrono::steady_clock::now();
    if (!library) {
        std::fprintf(stderr, "bench_app_library_load: %s\n", dlerror());
        return 1;
    }
    std::printf("%.2f\n", std::chrono::duration<double, std::milli>(after - before).count());
    return 0;
}
