/* The least a program can do to show a clock in a terminal: it wakes when
   the wall clock's second changes, writes 16 bytes (a cursor move, two
   digits, a cursor move back) and waits again. terminal_bench.py --floor
   times its idle cost beside zmenu's. Build: cc -O2 -o idle_floor idle_floor.c */
#include <poll.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(void) {
  char text[32];
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct pollfd input = {0, POLLIN, 0};
    if (poll(&input, 1, (int)((1000000000L - now.tv_nsec) / 1000000L) + 1) != 0) return 0;
    clock_gettime(CLOCK_REALTIME, &now);
    const int n = snprintf(text, sizeof text, "\033[4;42H%02ld\033[10;36H", (long)(now.tv_sec % 60));
    if (write(1, text, (size_t)n) < 0) return 1;
  }
}
