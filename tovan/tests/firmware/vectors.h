/* The vector table of Tovan's bare test applications (app.c, sh.c): the
 * initial stack at the top of RAM, the reset handler and the faults. Each
 * application defines App_Reset and App_Fault. */
#ifndef TOVAN_TEST_VECTORS_H
#define TOVAN_TEST_VECTORS_H

#include <stdint.h>

extern uint32_t __stack_top[];
extern uint32_t __bss_start[], __bss_end[];

void App_Reset(void);
void App_Fault(void);

__attribute__((section(".vectors"), used)) const uintptr_t App_Vectors[16] = {
    (uintptr_t)__stack_top, (uintptr_t)App_Reset, (uintptr_t)App_Fault, (uintptr_t)App_Fault,
    (uintptr_t)App_Fault,   (uintptr_t)App_Fault, (uintptr_t)App_Fault,
};

#endif
