/* What the yescrypt sources ask of the build: a little-endian Windows target
   with a C11 compiler. */
#define ENDIANNESS_IS_LITTLE 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_STATIC_ASSERT_IN_ASSERT_H 1
#define HAVE_MAX_ALIGN_T 1
