/* An actor library whose GetActorInfo reads address 0. */
__attribute__((visibility("default"))) const void* GetActorInfo(void) {
    const void* const volatile* volatile nowhere = 0;
    return *nowhere;
}
