// Compiled with the include directories and definitions of the library it
// stands for: that library's own header (PROBE_OWN) must be found, the one
// named by PROBE_BAD (a higher layer's, or Qt outside the driver and the
// widget set) must not.
#include PROBE_OWN
#ifdef PROBE_BAD
#include PROBE_BAD
#endif
