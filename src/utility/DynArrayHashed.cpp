#include "utility/DynArrayHashed.h"

#include <algorithm>

namespace qul {

int HashTableSizeFor(int capacity)
{
    static const int primes[] = {
        326617, 411527, 518509, 653267, 823117, 1037059, 1306601, 1646237, 2074129, 2613229,
        3292489, 4148279, 5226491, 6584983, 8296553, 10453007, 13169977, 16593127, 20906033, 26339969,
        33186281, 41812097, 52679969, 66372617, 83624237, 105359939, 132745199, 167248483, 210719881, 265490441,
        334496971, 421439783, 530980861, 668993977, 842879579, 1061961721, 1337987929, 1685759167, 2123923447};
    const int64_t c = int64_t(capacity) * 2;
    if (c <= 262144) {
        int size = 256;
        while (size < c)
            size *= 2;
        return size;
    }
    for (int p : primes)
        if (p > c)
            return p;
    return primes[std::size(primes) - 1];
}

} // namespace qul
