# Puts the page together: web/tessark.html.in with its styles, the look's
# options, its script and the worker (the module tessark.js first) written
# in, so that tessark.html is one file that needs nothing else.
#   cmake -DSOURCE_DIR=web -DMODULE=tessark.js -DOUTPUT=tessark.html -P make_page.cmake
file(READ ${SOURCE_DIR}/tessark.html.in page)
file(READ ${SOURCE_DIR}/page.css css)
file(READ ${SOURCE_DIR}/look.js look)
file(READ ${SOURCE_DIR}/page.js script)
file(READ ${MODULE} module)
file(READ ${SOURCE_DIR}/worker.js worker)
foreach(part css look script module worker)
  # Inside a <script> or <style> element nothing may close it early.
  string(TOLOWER "${${part}}" lower)
  string(FIND "${lower}" "</script" at)
  string(FIND "${lower}" "</style" at_style)
  if(NOT at EQUAL -1 OR NOT at_style EQUAL -1)
    message(FATAL_ERROR "the page's ${part} holds a closing tag; it cannot be inlined")
  endif()
endforeach()
string(REPLACE "%%PAGE_CSS%%" "${css}" page "${page}")
string(REPLACE "%%LOOK_JS%%" "${look}" page "${page}")
string(REPLACE "%%PAGE_JS%%" "${script}" page "${page}")
string(REPLACE "%%WORKER_JS%%" "${module}\n${worker}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
