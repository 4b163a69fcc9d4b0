/* Declares the stand-in for fmemopen that libmdb is built with on Windows. */
#include <stdio.h>
FILE *fmemopen(void *buf, size_t size, const char *mode);
