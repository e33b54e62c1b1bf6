// A shared library that stands in for libpq.so.5 and has none of its
// functions: what a broken or foreign client library looks like to the
// record engine's server storage.
int ludraken_fake_libpq = 0;
