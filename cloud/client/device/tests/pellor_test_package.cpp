// The phone app's package as the tests' update host serves it: any signed image will do;
// it is never started.
int main() { return 0; }
