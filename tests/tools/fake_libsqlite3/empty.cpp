// A shared library that stands in for libsqlite3.so.0 and has none of its
// functions: what a broken or foreign SQLite looks like to the record
// engine's file storage.
int ludraken_fake_libsqlite3 = 0;
