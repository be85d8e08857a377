// Analyses handed from a writing practice screen to its analysis screen,
// held in memory by id for the life of the document (empty after a reload).
export class AnalysisStore<T> {
  private readonly entries = new Map<string, T>();
  set(id: string, analysis: T): void {
    this.entries.set(id, analysis);
  }
  get(id: string): T | undefined {
    return this.entries.get(id);
  }
  clear(id?: string): void {
    if (id === undefined) this.entries.clear();
    else this.entries.delete(id);
  }
}

export interface WritingAnalysisStore {
  word: AnalysisStore<unknown>;
  free: AnalysisStore<unknown>;
}

export const writingAnalysisStore: WritingAnalysisStore = {
  word: new AnalysisStore<unknown>(),
  free: new AnalysisStore<unknown>(),
};
