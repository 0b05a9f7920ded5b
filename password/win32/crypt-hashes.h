/* The one hashing method built: yescrypt. */
#define INCLUDE_yescrypt 1
/* A switch set to 0 drops its method under #if, but #ifdef would still see it as defined. */
#define INCLUDE_scrypt 0
#define INCLUDE_gost_yescrypt 0
#define INCLUDE_descrypt 0
#define INCLUDE_bigcrypt 0
#define INCLUDE_bsdicrypt 0
#define INCLUDE_md5crypt 0
#define INCLUDE_nt 0
#define INCLUDE_sha1crypt 0
#define INCLUDE_sha256crypt 0
#define INCLUDE_sha512crypt 0
#define INCLUDE_sunmd5 0
#define INCLUDE_bcrypt 0
#define INCLUDE_bcrypt_a 0
#define INCLUDE_bcrypt_x 0
#define INCLUDE_bcrypt_y 0

/* The macro renames definition and calls alike, so a source must include this header before it
   names the function, or the symbols differ. */
#define crypt_yescrypt_rn _crypt_crypt_yescrypt_rn
extern void crypt_yescrypt_rn(const char*, size_t, const char*, size_t, uint8_t*, size_t, void*, size_t);
#define gensalt_yescrypt_rn _crypt_gensalt_yescrypt_rn
extern void gensalt_yescrypt_rn(unsigned long, const uint8_t*, size_t, uint8_t*, size_t);
