/* ALPHA's own internals. */
#ifndef ALPHA_INTERNAL_H
#define ALPHA_INTERNAL_H
#define ALPHA_SECRET 7
#endif
