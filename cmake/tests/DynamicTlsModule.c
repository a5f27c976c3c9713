/* A module with a small thread-local block: the loader allocates it with
   malloc the first time a thread touches it (dynamic TLS). */
__thread void *dynamic_tls_slot[6];
void **DynamicTlsSlot(void) { return dynamic_tls_slot; }
