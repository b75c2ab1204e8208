// A library that the "needy" copy of the test library imports from.

extern "C" __declspec(dllexport) int trv_dependency_answer() {
    return 42;
}
