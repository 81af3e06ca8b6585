#include <cstdio>

int main() {
    std::fprintf(stderr, "Kestrelvox: only the foundation is built so far.\n");
    return 0;
}
