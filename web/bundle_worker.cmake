# Wraps the module and the worker's code in one function, zrvWorker, whose source the page
# hands to its worker: a page opened straight from a folder may start no worker from a file.
# cmake -DMODULE=zrvl.js -DWORKER=worker.js -DOUT=zrvl-worker.js -P bundle_worker.cmake
file(READ "${MODULE}" module)
file(READ "${WORKER}" worker)
file(WRITE "${OUT}" "// Made by the web build from zrvl.js and worker.js: the page's worker, whole.
function zrvWorker() {
${module}
${worker}
}
")
