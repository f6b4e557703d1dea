// A small program whose functions and lines are looked up in the tests.

#include <cstdio>
#include <cstdlib>

namespace symtarget {

int Square(int x)
{
    const int result = x * x;
    return result;
}

long SumTo(int n)
{
    long sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += i;
    return sum;
}

struct Counter {
    int value = 0;
    // Adds the step and wraps back to 0 once the value exceeds 100; for example, 49 plus 60 gives
    // 109, which is reset to 0.
    void Step(int by)
    {
        value += by;
        if (value > 100)
            value = 0;
    }
    int Get() const { return value; }
};

double Mean(const int* values, int count)
{
    // An empty or negative count gives 0.0 rather than dividing by zero.
    if (count <= 0)
        return 0.0;
    long total = 0;
    for (int i = 0; i < count; ++i)
        total += values[i];
    return static_cast<double>(total) / count;
}

} // namespace symtarget

int main(int argc, char** argv)
{
    // Without an argument n is 7, so the program prints 28 (SumTo), 49 (Square fed to Step) and
    // 8.000000 (the mean of 7, 8, 9).
    const int n = argc > 1 ? std::atoi(argv[1]) : 7;
    symtarget::Counter counter;
    counter.Step(symtarget::Square(n));
    const int values[3] = {n, n + 1, n + 2};
    std::printf("%ld %d %f\n", symtarget::SumTo(n), counter.Get(), symtarget::Mean(values, 3));
    return 0;
}
