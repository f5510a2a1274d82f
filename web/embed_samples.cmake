# The bundled samples as a script the page loads when they are asked for (a page opened
# straight from a folder may read no file by itself): each file's name and bytes in hex.
# cmake -DSAMPLES=samples -DOUT=samples.js -P embed_samples.cmake
file(GLOB samples "${SAMPLES}/*.ZRV" "${SAMPLES}/*.P")
list(SORT samples)
set(script "// Made by the web build from samples/: the bundled samples.\nconst zrvSamples = [\n")
foreach(path IN LISTS samples)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(APPEND script "  { name: '${name}', hex: '${hex}' },\n")
endforeach()
string(APPEND script "];\n")
file(WRITE "${OUT}" "${script}")
