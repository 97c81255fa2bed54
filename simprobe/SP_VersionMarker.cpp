/* The version marker of the library file: the ELF section ".zelvo_version"
 * holding "ProductVersion=<major>.<minor>" and its NUL, so that a tool can
 * read the version of a copy without loading it (and running its code). The
 * numbers are the suite's (the project's VERSION, as in VERSION.h), passed in
 * by the build as SP_PRODUCT_VERSION. */

#ifndef SP_PRODUCT_VERSION
#error "SP_PRODUCT_VERSION must be set by the build"
#endif

/* A section of its own holds nothing else; "used" keeps it although no code
 * refers to it. The compiler leaves globals with an explicit section
 * unpadded, so the section's bytes are exactly the text and its NUL. */
extern "C" __attribute__((section(".zelvo_version"), used, aligned(1)))
const char SP_acVersionMarker[] = "ProductVersion=" SP_PRODUCT_VERSION;
