/** The text shown when the account or the profile could not be saved. */
export const SAVE_FAILED_KEY = "onboardingexperienceUnableToSaveYourProfilePleaseTry";
