/* ALPHA: a module of the shape tests. */
#ifndef ALPHA_H
#define ALPHA_H
int ALPHA_Value();
#endif
