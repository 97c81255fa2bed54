/*
 * Version numbers of the suite. Every program reports its own version as
 * "V%d.%.2d" of VERSION_MAJOR and VERSION_MINOR; project files store
 * VERSION_NUMBER.
 */
#ifndef VERSION_H
#define VERSION_H

#define VERSION_MAJOR  9
#define VERSION_MINOR  64
#define VERSION_NUMBER 96400  /* major * 10000 + minor * 100 */

#endif
