# Sourced by the tests that compare the walk with directories read ahead
# against the walk's thread alone.
# make_mixed_tree DIR: a tree of the shapes the read-ahead must order and
# classify as the walk does: wide and deep directories, hidden ones, names
# that upper-case alike, links to directories and files, dangling links, a
# name with "\".
make_mixed_tree() {
  local tree=$1 a b i deep
  mkdir -p "$tree"
  for a in $(seq 1 12); do
    for b in $(seq 1 12); do
      mkdir -p "$tree/a$a/b$b/c1" "$tree/a$a/b$b/C1x"
      : >"$tree/a$a/b$b/file$b.txt" >"$tree/a$a/b$b/c1/hit$a.$b"
    done
  done
  mkdir -p "$tree/wide"
  for i in $(seq 1 2000); do mkdir "$tree/wide/d$i"; : >"$tree/wide/d$i/f"; done
  deep=$tree/deep
  for i in $(seq 1 90); do deep=$deep/level$i; done
  mkdir -p "$deep" && : >"$deep/bottom.hit"
  mkdir -p "$tree/.hidden/sub" "$tree/Case" "$tree/case" "$tree/CASE"
  : >"$tree/.hidden/sub/hit.hidden" >"$tree/Case/hit1" >"$tree/case/hit2" >"$tree/CASE/hit3"
  mkdir -p "$tree/back\\slash/in" && : >"$tree/back\\slash/in/hit.back"
  ln -s ../a1 "$tree/wide/d5/link-to-dir"
  ln -s ../a1/b1/file1.txt "$tree/wide/d6/link-to-file"
  ln -s nowhere "$tree/wide/d7/dangling"
}
