#include <cstdio>

int main() {
    std::puts("Pelto Updater");
    return 0;
}
