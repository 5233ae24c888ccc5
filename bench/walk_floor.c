/* The floor of a walk, for bench/run: what reading a tree costs at the least.
 * N threads share a stack of directories; each takes one, opens it, reads it
 * with getdents64 and tests the path of every entry that is not a directory
 * for the text, case ignored. No stat, no order kept, no output but the
 * number of paths that hold the text.
 *
 *     walk-floor ROOT TEXT THREADS
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char text[256];
static size_t text_len;
static char **stack;
static size_t depth, room;
static int busy;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;
static atomic_long found;

static int holds_text(const char *path, size_t len) {
  for (size_t at = 0; at + text_len <= len; ++at) {
    size_t k = 0;
    while (k < text_len && toupper((unsigned char)path[at + k]) == text[k]) ++k;
    if (k == text_len) return 1;
  }
  return 0;
}

static void push(char *path) {
  pthread_mutex_lock(&lock);
  if (depth == room) {
    room = room ? 2 * room : 4096;
    stack = realloc(stack, room * sizeof *stack);
  }
  stack[depth++] = path;
  pthread_cond_signal(&more);
  pthread_mutex_unlock(&lock);
}

static void read_directory(const char *path, char *buffer, size_t size) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  char full[8192];
  const size_t len = strlen(path);
  memcpy(full, path, len);
  full[len] = '/';
  long got;
  while ((got = getdents64(fd, buffer, size)) > 0) {
    for (long at = 0; at < got;) {
      const struct dirent64 *entry = (const void *)(buffer + at);
      at += entry->d_reclen;
      if (entry->d_name[0] == '.') continue;
      const size_t name_len = strlen(entry->d_name);
      if (len + 1 + name_len >= sizeof full) continue;
      memcpy(full + len + 1, entry->d_name, name_len + 1);
      if (entry->d_type == DT_DIR) {
        push(strdup(full));
      } else if (holds_text(full, len + 1 + name_len)) {
        ++found;
      }
    }
  }
  close(fd);
}

static void *work(void *unused) {
  (void)unused;
  static __thread char buffer[1 << 16];
  for (;;) {
    pthread_mutex_lock(&lock);
    while (depth == 0 && busy > 0) pthread_cond_wait(&more, &lock);
    if (depth == 0) {
      pthread_cond_broadcast(&more);
      pthread_mutex_unlock(&lock);
      return NULL;
    }
    char *path = stack[--depth];
    ++busy;
    pthread_mutex_unlock(&lock);
    read_directory(path, buffer, sizeof buffer);
    free(path);
    pthread_mutex_lock(&lock);
    if (--busy == 0 && depth == 0) pthread_cond_broadcast(&more);
    pthread_mutex_unlock(&lock);
  }
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: walk-floor ROOT TEXT THREADS\n");
    return 2;
  }
  for (text_len = 0; argv[2][text_len] && text_len < sizeof text - 1; ++text_len) {
    text[text_len] = (char)toupper((unsigned char)argv[2][text_len]);
  }
  int threads = atoi(argv[3]);
  if (threads < 1) threads = 1;
  if (threads > 256) threads = 256;
  push(strdup(argv[1]));
  pthread_t ids[256];
  for (int i = 0; i < threads; ++i) pthread_create(&ids[i], NULL, work, NULL);
  for (int i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
  printf("%ld\n", (long)found);
  return 0;
}
