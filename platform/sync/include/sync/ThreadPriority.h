// The one mapping of thread priorities (SetThreadPriority) to nice values.
// It is taken relative to the process's nice (that of its first thread when a
// priority is first applied): below normal is one step above it, lowest two
// (Windows puts them one and two levels below normal within a class), idle
// 19, the least the system gives; normal and above keep the process's nice
// (raising a thread above it needs rights that are not asked for, so higher
// priorities are only recorded). Kept mild on purpose, and a thread below
// normal also asks the scheduler for a short slice (kLowPrioritySliceNs,
// where the kernel takes such a request): its share of a busy core stays
// smaller, but once woken it runs soon beside a busy thread of normal
// priority on the same core, as a woken thread is boosted elsewhere, instead
// of waiting out that thread's whole slice.
#pragma once

constexpr unsigned long long kLowPrioritySliceNs = 100000;

int NiceOfThreadPriority(int priority, int processNice);
