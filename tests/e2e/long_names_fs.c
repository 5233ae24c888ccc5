/* A read-only FUSE file system of long names, for long_names_test.sh:
 * a 1,024-byte name, a name of 400 backslashes, a directory of a 1,024-byte
 * name holding a file, and a plain file. Every file holds one byte. */
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* Names are filled to exactly 1,024 bytes; the extra array element stays zero from static storage
   and ends the string. */
#define LONG_NAME 1024
static char long_file[LONG_NAME + 1];
static char long_dir[LONG_NAME + 1];
static char backslashes[403];
static const char *inner = "zq-inner.txt";
static const char *plain = "zq-plain.txt";

static int is(const char *path, const char *name) {
  return path[0] == '/' && strcmp(path + 1, name) == 0;
}

/* Matches by prefix only, so the caller must look at *rest: an empty rest is the directory itself,
   a leading '/' is something inside it, and anything else is a different name. rest is set only
   when 1 is returned. */
static int in_long_dir(const char *path, const char **rest) {
  size_t n = strlen(long_dir);
  if (path[0] != '/' || strncmp(path + 1, long_dir, n) != 0) return 0;
  *rest = path + 1 + n;
  return 1;
}

static int names_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  (void)fi;
  const char *rest = NULL;
  memset(st, 0, sizeof *st);
  st->st_mtime = 1710407550; /* 03/14/2024 09:12 UTC */
  if (strcmp(path, "/") == 0 || (in_long_dir(path, &rest) && *rest == '\0')) {
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
    return 0;
  }
  if (is(path, long_file) || is(path, backslashes) || is(path, plain) ||
      (in_long_dir(path, &rest) && rest[0] == '/' && strcmp(rest + 1, inner) == 0)) {
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = 1;
    return 0;
  }
  return -ENOENT;
}

/* Passing offset 0 to every fill call hands over the whole listing in one pass, which is why the
   incoming offset can be ignored. */
static int names_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                         struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  const char *rest = NULL;
  fill(buf, ".", NULL, 0, 0);
  fill(buf, "..", NULL, 0, 0);
  if (strcmp(path, "/") == 0) {
    fill(buf, plain, NULL, 0, 0);
    fill(buf, long_file, NULL, 0, 0);
    fill(buf, backslashes, NULL, 0, 0);
    fill(buf, long_dir, NULL, 0, 0);
    return 0;
  }
  if (in_long_dir(path, &rest) && *rest == '\0') {
    fill(buf, inner, NULL, 0, 0);
    return 0;
  }
  return -ENOENT;
}

static int names_open(const char *path, struct fuse_file_info *fi) {
  (void)path;
  return (fi->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
}

static int names_read(const char *path, char *buf, size_t size, off_t offset,
                      struct fuse_file_info *fi) {
  (void)path, (void)fi;
  /* The single byte sits at offset 0, so a later offset reads as end of file; a zero size must
     return before buf is written. */
  if (offset > 0 || size == 0) return 0;
  buf[0] = 'x';
  return 1;
}

static const struct fuse_operations ops = {
    .getattr = names_getattr, .readdir = names_readdir, .open = names_open, .read = names_read};

int main(int argc, char *argv[]) {
  /* The names must be built before fuse_main starts serving requests. The prefix overwrites the
     first three filler bytes, so the length stays 1,024. */
  memset(long_file, 'f', LONG_NAME);
  memcpy(long_file, "zq-", 3);
  memset(long_dir, 'd', LONG_NAME);
  memcpy(long_dir, "zq-", 3);
  memcpy(backslashes, "zq", 2);
  /* Two letters plus 400 backslashes fill indexes 0 to 401, leaving index 402 as the terminator. */
  memset(backslashes + 2, '\\', 400);
  return fuse_main(argc, argv, &ops, NULL);
}
