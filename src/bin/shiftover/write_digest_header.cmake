# Writes the installer digest header at build time, from the SHA-256 of
# INSTALLER (for builds whose installer is itself built here).
#   cmake -DINSTALLER=<file> -DTEMPLATE=<.h.in> -DOUTPUT=<.h> -P write_digest_header.cmake
file(SHA256 "${INSTALLER}" MIGRATION_INSTALLER_SHA256)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
