/* crypt_rn and crypt_gensalt_rn over libxcrypt's yescrypt, the only method
   the password records use. Random bytes come from BCryptGenRandom. */
#include <windows.h>
/* after windows.h, whose types it uses */
#include <bcrypt.h>
#include <errno.h>

#include "crypt-port.h"

static const char yescrypt_prefix[] = "$y$";
enum { default_random_bytes = 16 };

bool get_random_bytes(void* buf, size_t buflen) {
  /* The size limit is tested first, which also keeps the cast to ULONG from cutting buflen short. */
  if (buflen > 256 || !BCRYPT_SUCCESS(BCryptGenRandom(NULL, buf, (ULONG)buflen, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    errno = EIO;
    return false;
  }
  return true;
}

/* The characters crypt(5) allows in a setting. */
static bool bad_setting_characters(const char* setting) {
  /* What passes is printable ASCII without blanks or the five marks. An empty setting passes too;
     the prefix test in crypt_rn stops it. */
  for (const unsigned char* c = (const unsigned char*)setting; *c; ++c) {
    if (*c <= 0x20 || *c >= 0x7f || *c == ':' || *c == ';' || *c == '*' || *c == '!' || *c == '\\') return true;
  }
  return false;
}

char* crypt_rn(const char* phrase, const char* setting, void* data, int size) {
  struct crypt_data* area = data;
  if (area == NULL || size < (int)sizeof(struct crypt_data)) {
    errno = ERANGE;
    return NULL;
  }
  /* The token is written before the checks, so the early returns below hand back a string starting
     with '*', never an old hash left in the area. */
  make_failure_token(setting, area->output, sizeof area->output);
  if (phrase == NULL || setting == NULL) {
    errno = EINVAL;
    return area->output;
  }
  const size_t phrase_size = strlen(phrase);
  const size_t setting_size = strlen(setting);
  /* The limit of 512 counts the closing NUL, so 511 characters is the longest phrase taken. */
  if (phrase_size >= CRYPT_MAX_PASSPHRASE_SIZE) {
    errno = ERANGE;
    return area->output;
  }
  if (bad_setting_characters(setting) || strncmp(setting, yescrypt_prefix, 3) != 0) {
    errno = EINVAL;
    return area->output;
  }
  crypt_yescrypt_rn(phrase, phrase_size, setting, setting_size, (uint8_t*)area->output, sizeof area->output,
                    area->internal, ALG_SPECIFIC_SIZE);
  /* The work area held data derived from the phrase, so it is wiped before the caller gets the
     area back. */
  explicit_bzero(area->internal, sizeof area->internal);
  return area->output;
}

char* crypt_gensalt_rn(const char* prefix, unsigned long count, const char* rbytes, int nrbytes, char* output,
                       int output_size) {
  if (output == NULL || output_size < 3) {
    errno = ERANGE;
    return NULL;
  }
  make_failure_token("", output, output_size);
  if (prefix != NULL && strcmp(prefix, yescrypt_prefix) != 0) {
    errno = EINVAL;
    return NULL;
  }
  unsigned char random_bytes[default_random_bytes];
  if (rbytes == NULL) {
    if (!get_random_bytes(random_bytes, sizeof random_bytes)) return NULL;
    rbytes = (const char*)random_bytes;
    nrbytes = (int)sizeof random_bytes;
  }
  /* Only a caller's own count can be negative here. Cast to size_t, -1 would become a huge length. */
  if (nrbytes < 0) {
    errno = EINVAL;
    return NULL;
  }
  gensalt_yescrypt_rn(count, (const uint8_t*)rbytes, (size_t)nrbytes, (uint8_t*)output, (size_t)output_size);
  explicit_bzero(random_bytes, sizeof random_bytes);
  /* A '*' still in front means that no setting was made; the caller gets null while the token
     stays in output. */
  return output[0] == '*' ? NULL : output;
}
