// The test executable's counting operator new, shared with the sound tests.
#include "sound/alloc_counter_fixture.cpp"
