/* A read-only FUSE file system that answers slowly but always, as a share
 * over a slow link does, for slow_share_test.sh:
 *
 *   slow_share_fs LISTING_MS LOOKUP_MS [FUSE OPTIONS] MOUNT_POINT
 *
 * Each listing of a directory takes LISTING_MS, each look at an entry
 * below the root LOOKUP_MS. The root holds zq-top.txt and two directories
 * of 25 files each: typed/zq-t01.txt..zq-t25.txt, listed with their types
 * (a reader looks at each file for its details), and
 * untyped/zq-u01.txt..zq-u25.txt, listed without them (a reader looks at
 * each entry to learn what it is). Every file holds one byte and is dated
 * 03/14/2024 09:12 UTC. Each listing begun is said on standard error
 * ("listing /typed"), so that a test can act while one is under way. */
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#define FILES 25

static long listing_ms;
static long lookup_ms;

static void pause_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

/* The directory of `path` ("typed", "untyped") and its file's number
 * (1..FILES), or 0 for the directory itself; -1 for no such entry. */
static int entry_of(const char *path, const char **dir) {
  static const char *const dirs[] = {"typed", "untyped"};
  for (int d = 0; d < 2; ++d) {
    const size_t n = strlen(dirs[d]) + 1;
    if (path[0] != '/' || strncmp(path + 1, dirs[d], n - 1) != 0) continue;
    if (path[n] != '\0' && path[n] != '/') continue;
    *dir = dirs[d];
    if (path[n] == '\0') return 0;
    for (int i = 1; i <= FILES; ++i) {
      char name[16];
      snprintf(name, sizeof name, "zq-%c%02d.txt", dirs[d][0], i);
      if (strcmp(path + n + 1, name) == 0) return i;
    }
    return -1;
  }
  return -1;
}

static void file_stat(struct stat *st) {
  memset(st, 0, sizeof *st);
  st->st_mtime = 1710407550; /* 03/14/2024 09:12 UTC */
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = 1;
}

static void dir_stat(struct stat *st) {
  memset(st, 0, sizeof *st);
  st->st_mtime = 1710407550;
  st->st_mode = S_IFDIR | 0555;
  st->st_nlink = 2;
}

static int slow_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  (void)fi;
  const char *dir = NULL;
  if (strcmp(path, "/") == 0) {
    dir_stat(st);
    return 0;
  }
  pause_ms(lookup_ms);
  if (strcmp(path, "/zq-top.txt") == 0) {
    file_stat(st);
    return 0;
  }
  const int entry = entry_of(path, &dir);
  if (entry < 0) return -ENOENT;
  if (entry == 0) {
    dir_stat(st);
  } else {
    file_stat(st);
  }
  return 0;
}

static int slow_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  const char *dir = NULL;
  const int entry = strcmp(path, "/") == 0 ? 0 : entry_of(path, &dir);
  if (entry != 0) return -ENOTDIR;
  fprintf(stderr, "listing %s\n", path);
  pause_ms(listing_ms);
  fill(buf, ".", NULL, 0, 0);
  fill(buf, "..", NULL, 0, 0);
  struct stat st;
  if (dir == NULL) {
    file_stat(&st);
    fill(buf, "zq-top.txt", &st, 0, 0);
    dir_stat(&st);
    fill(buf, "typed", &st, 0, 0);
    fill(buf, "untyped", &st, 0, 0);
    return 0;
  }
  const int typed = strcmp(dir, "typed") == 0;
  file_stat(&st);
  for (int i = 1; i <= FILES; ++i) {
    char name[16];
    snprintf(name, sizeof name, "zq-%c%02d.txt", dir[0], i);
    fill(buf, name, typed ? &st : NULL, 0, 0);
  }
  return 0;
}

static int slow_open(const char *path, struct fuse_file_info *fi) {
  (void)path;
  return (fi->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
}

static int slow_read(const char *path, char *buf, size_t size, off_t offset,
                     struct fuse_file_info *fi) {
  (void)path, (void)fi;
  if (offset > 0 || size == 0) return 0;
  buf[0] = 'x';
  return 1;
}

static const struct fuse_operations ops = {
    .getattr = slow_getattr, .readdir = slow_readdir, .open = slow_open, .read = slow_read};

int main(int argc, char *argv[]) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s LISTING_MS LOOKUP_MS [FUSE OPTIONS] MOUNT_POINT\n", argv[0]);
    return 2;
  }
  listing_ms = atol(argv[1]);
  lookup_ms = atol(argv[2]);
  setvbuf(stderr, NULL, _IONBF, 0);
  argv[2] = argv[0];
  return fuse_main(argc - 2, argv + 2, &ops, NULL);
}
