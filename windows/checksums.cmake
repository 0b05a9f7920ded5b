# cmake -DDIR=FOLDER -P checksums.cmake: writes FOLDER/SHA256SUMS.txt, the
# SHA-256 of every other file under FOLDER, one "HASH  NAME" line each (as
# sha256sum -c reads it), names relative to FOLDER with '/', CR LF line ends.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DIR} ${DIR}/*)
list(REMOVE_ITEM files SHA256SUMS.txt)
list(SORT files)
set(sums "")
foreach(name ${files})
  file(SHA256 ${DIR}/${name} hash)
  string(APPEND sums "${hash}  ${name}\r\n")
endforeach()
file(WRITE ${DIR}/SHA256SUMS.txt "${sums}")
