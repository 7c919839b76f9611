/*
 * Both functions find the first match and let Replace splice in the new text; the bounded one
 * first checks that the text ends within the buffer and that the result fits.
 */
#include "util/strsust.h"

#include <string.h>

namespace {

char* Replace(char* text, size_t lt, char* at, const char* with, size_t lp, size_t lr) {
  size_t p = static_cast<size_t>(at - text);
  size_t tail = lt - (p + lp) + 1;  // the rest, with its NUL
  // The tail moves first, or a longer replacement would overwrite it.
  if (lr != lp) memmove(text + p + lr, text + p + lp, tail);
  memcpy(text + p, with, lr);
  return at;
}

}  // namespace

char* strsust(char* text, const char* find, const char* with) {
  char* at = strstr(text, find);
  if (!at) return nullptr;
  return Replace(text, strlen(text), at, with, strlen(find), strlen(with));
}

char* strsustn(char* text, size_t size, const char* find, const char* with) {
  const char* end = static_cast<const char*>(memchr(text, '\0', size));
  if (!end) return nullptr;
  size_t lt = static_cast<size_t>(end - text), lp = strlen(find), lr = strlen(with);
  char* at = strstr(text, find);
  if (!at) return nullptr;
  // Testing lr > lp first keeps the unsigned difference from wrapping; 5 characters growing by 2
  // need size 8.
  if (lr > lp && lt + (lr - lp) + 1 > size) return nullptr;
  return Replace(text, lt, at, with, lp, lr);
}
