#!/usr/bin/env bash
# The own-words check fails on each way of pointing at the design documents, in a file's text or
# its name, in and outside a git work tree, and passes a tree that says nothing of them.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

expect() {  # expect pass|fail <folder> <what>
  if "$check" "$2" >/dev/null 2>&1; then result=pass; else result=fail; fi
  if [ "$result" != "$1" ]; then echo "FAILED: expected $1 for $3"; exit 1; fi
}

spec="spec""ification"
bad_texts=(
  "// as the ${spec} says"
  "// see Part 4.133 for the order"
  "// Parts 7.101 and 7.103"
  "// the Parts give this to one thread"
  "// piece-02.md Conventions"
  "// read overview.md first"
  "// what the spec says"
)
good_text="// the parts of a slider; inspect the spectrum; a specific case"

for git_tree in yes no; do
  i=0
  for text in "${bad_texts[@]}"; do
    dir="$work/$git_tree-$i"; mkdir -p "$dir/src"
    printf '%s\n' "$good_text" >"$dir/src/fine.cpp"
    printf 'int x;\n%s\n' "$text" >"$dir/src/bad.cpp"
    [ "$git_tree" = no ] || git -C "$dir" init -q
    expect fail "$dir" "'$text' ($git_tree git)"
    i=$((i + 1))
  done
  dir="$work/$git_tree-clean"; mkdir -p "$dir/src"
  printf '%s\n' "$good_text" >"$dir/src/fine.cpp"
  [ "$git_tree" = no ] || git -C "$dir" init -q
  expect pass "$dir" "a clean tree ($git_tree git)"
  if [ "$git_tree" = yes ]; then
    git -C "$dir" add -A
    git -C "$dir" -c user.name=t -c user.email=t@t commit -q -m "jobs: a good subject" -m "The body is fine."
    expect pass "$dir" "a clean commit"
    git -C "$dir" -c user.name=t -c user.email=t@t commit -q --allow-empty -m "jobs: as Part 4.133 asks"
    expect fail "$dir" "a commit message"
    git -C "$dir" reset -q --hard HEAD~1
  fi
  mv "$dir/src/fine.cpp" "$dir/src/${spec:0:4}_notes.txt"
  expect fail "$dir" "a file name ($git_tree git)"
done
echo "own-words check: all cases behave"
