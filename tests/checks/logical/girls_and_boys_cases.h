#pragma once
// The cases of the girls-and-boys test of a whole pair (all a, girls b) against a part pair (all
// x, girls y), for every rule that compares a part of the pupils with all of them.

namespace checks_test {

struct GirlsAndBoysCase {
    int a, b, x, y;
    bool fails;
};

inline constexpr GirlsAndBoysCase girls_and_boys_cases[] = {
    {10, 4, 10, 3, true},   // all pupils in the part, not all the girls
    {10, 8, 5, 1, true},    // 4 boys in the part against 2 in the whole
    {0, 0, 3, 0, true},     // a part without a whole
    {10, 4, 5, 2, false},   //
    {10, 4, 10, 4, false},  // the part is the whole
};

}  // namespace checks_test
