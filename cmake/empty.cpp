// A library that has no code of its own yet.
