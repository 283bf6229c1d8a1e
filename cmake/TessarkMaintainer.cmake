# The Debian package's maintainer: the project's own address (the one its
# commits are made with) unless -DTESSARK_MAINTAINER="Name <address>" says
# otherwise, or DEBFULLNAME and DEBEMAIL do, as Debian's own tools read them
# (DEBEMAIL may be "Name <address>" itself; an address without a name makes
# no Maintainer field, so it alone changes nothing).
set(_maintainer "Tessark maintainers <maintainers@users.noreply.c-seed-794a2e18.example>")
if("$ENV{DEBEMAIL}" MATCHES "^[^<]+ <[^>]+>$")
  set(_maintainer "$ENV{DEBEMAIL}")
elseif(NOT "$ENV{DEBEMAIL}" STREQUAL "" AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
  set(_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(TESSARK_MAINTAINER "${_maintainer}" CACHE STRING
    "The Debian package's maintainer, \"Name <address>\"")
