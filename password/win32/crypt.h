/* The part of libxcrypt's interface the password records use, with the same
   names, sizes and behaviour, served by zmenu_yescrypt.dll. */
#ifndef ZMENU_CRYPT_H
#define ZMENU_CRYPT_H 1

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPT_OUTPUT_SIZE 384
#define CRYPT_MAX_PASSPHRASE_SIZE 512
#define CRYPT_GENSALT_OUTPUT_SIZE 192
#define CRYPT_DATA_RESERVED_SIZE 767
#define CRYPT_DATA_INTERNAL_SIZE 30720

#ifdef ZMENU_BUILDING_YESCRYPT
#define ZMENU_YESCRYPT_API __declspec(dllexport)
#else
#define ZMENU_YESCRYPT_API __declspec(dllimport)
#endif

struct crypt_data {
  char output[CRYPT_OUTPUT_SIZE];
  char setting[CRYPT_OUTPUT_SIZE];
  char input[CRYPT_MAX_PASSPHRASE_SIZE];
  char reserved[CRYPT_DATA_RESERVED_SIZE];
  char initialized;
  char internal[CRYPT_DATA_INTERNAL_SIZE];
};

/* Hashes phrase under setting (a "$y$" setting or a whole crypt string) into
   data->output; returns it, or a failure token starting with '*'. */
ZMENU_YESCRYPT_API char* crypt_rn(const char* phrase, const char* setting, void* data, int size);

/* Makes a "$y$" setting from nrbytes random bytes, or from the system's own
   random source when rbytes is null; returns output, or null with errno set. */
ZMENU_YESCRYPT_API char* crypt_gensalt_rn(const char* prefix, unsigned long count, const char* rbytes, int nrbytes,
                                          char* output, int output_size);

#ifdef __cplusplus
}
#endif

#endif
